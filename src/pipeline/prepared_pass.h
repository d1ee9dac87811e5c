// Everything one call prepares before its first pixel, released when it goes out of scope.
#pragma once

#include "pipeline/pixel_chain.h"

namespace colorphrase {

class prepared_pass {
 public:
  // mimic: 19 floats or nullptr; tone_settings: 6 floats in the host's order or nullptr;
  // phrase_text: the host's text pointer (read, and written back after every sentence) or
  // nullptr. The pointed-to inputs must outlive the object.
  prepared_pass(const float* mimic, const float* tone_settings, const char** phrase_text) noexcept;
  ~prepared_pass();
  prepared_pass(const prepared_pass&) = delete;
  prepared_pass& operator=(const prepared_pass&) = delete;

  const pixel_chain& chain() const noexcept { return chain_; }

 private:
  tone_params tone_{};
  rule_list* rules_ = nullptr;
  pixel_chain chain_{};
};

}  // namespace colorphrase
