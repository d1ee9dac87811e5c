// SPDX-License-Identifier: Apache-2.0
// Everything one call prepares before its first pixel, released when it goes out of scope.
#pragma once

#include "pipeline/batch_kernels.h"
#include "pipeline/colour_cache.h"
#include "pipeline/pixel_chain.h"

namespace colorphrase {

class prepared_pass {
 public:
  // mimic: 19 floats or nullptr; tone_settings: 6 floats in the host's order or nullptr;
  // phrase_text: the host's text pointer (read, and written back after every sentence) or
  // nullptr. The pointed-to inputs must outlive the object. `kernels` is the instruction set
  // for batches, nullptr for one pixel at a time.
  prepared_pass(const float* mimic, const float* tone_settings, const char** phrase_text,
                const batch_kernel_set* kernels = &best_kernels()) noexcept;
  ~prepared_pass();
  prepared_pass(const prepared_pass&) = delete;
  prepared_pass& operator=(const prepared_pass&) = delete;

  const pixel_chain& chain() const noexcept { return chain_; }
  // The batch form of the chain and its kernels, or nullptr when batches cannot be used (one
  // pixel at a time was asked for, or a rule has a function without a batch form).
  const batch_kernel_set* kernels() const noexcept { return kernels_; }
  const batch_chain& batch() const noexcept { return batch_; }

  // Keeps every colour computed from now on for all later calls with this object (a prepared
  // adjustment for a whole job), at most colour_cache_bytes. Call it before the object is shared
  // between threads. Returns false, changing nothing, where batches cannot be used or no memory
  // can be had: the pass then runs as before, with the same bytes.
  bool keep_colours_across_calls() noexcept;
  // The colours kept across calls, or nullptr.
  const colour_cache* kept_colours() const noexcept { return kept_colours_; }

 private:
  tone_params tone_{};
  rule_list* rules_ = nullptr;
  rule_batch_functions* rule_functions_ = nullptr;
  const batch_kernel_set* kernels_ = nullptr;
  pixel_chain chain_{};
  batch_chain batch_{};
  colour_cache* kept_colours_ = nullptr;
};

}  // namespace colorphrase
