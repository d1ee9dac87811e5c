// SPDX-License-Identifier: Apache-2.0
// The exported prepared adjustment: a prepared_pass that keeps its colours across calls, with
// its own copy of the mimic block (the pass reads the block where it was given).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "colorphrase/colorphrase.h"
#include "pipeline/mimic_transform.h"
#include "pipeline/prepared_pass.h"
#include "pipeline/process_pass.h"

namespace {

// The host's mimic block, copied before the pass is prepared from it.
struct mimic_copy {
  float values[sizeof(colorphrase::mimic_params) / sizeof(float)] = {};
  bool given = false;
  explicit mimic_copy(const float* mimic) : given(mimic != nullptr) {
    if (given) std::memcpy(values, mimic, sizeof values);
  }
  const float* block() const { return given ? values : nullptr; }
};

}  // namespace

struct colorphrase_adjustment {
  colorphrase_adjustment(const float* mimic, const float* tone_settings, const char** phrase_text)
      : mimic_block(mimic), pass(mimic_block.block(), tone_settings, phrase_text) {
    // Without memory for the kept colours every colour is computed: the same bytes, slower.
    pass.keep_colours_across_calls();
  }
  const mimic_copy mimic_block;
  colorphrase::prepared_pass pass;
};

extern "C" {

COLORPHRASE_EXPORT colorphrase_adjustment* colorphrase_adjustment_new(const float* mimic,
                                                                      const float* tone_settings,
                                                                      const char** phrase_text) {
  return new (std::nothrow) colorphrase_adjustment(mimic, tone_settings, phrase_text);
}

COLORPHRASE_EXPORT void colorphrase_adjustment_process(const colorphrase_adjustment* adjustment,
                                                       unsigned char** source,
                                                       unsigned char** destination,
                                                       int32_t pixel_step, uint32_t pixel_count,
                                                       uint32_t row_length, int32_t row_skip) {
  if (adjustment == nullptr) return;
  colorphrase::run_pass({source, destination, pixel_step, pixel_count, row_length, row_skip},
                        adjustment->pass);
}

COLORPHRASE_EXPORT void colorphrase_adjustment_process_rgb8(
    const colorphrase_adjustment* adjustment, const unsigned char* source, size_t source_stride,
    unsigned char* destination, size_t destination_stride, uint32_t width, uint32_t height) {
  if (adjustment == nullptr) return;
  colorphrase::run_rows(source, source_stride, destination, destination_stride, width, height,
                        adjustment->pass);
}

COLORPHRASE_EXPORT void colorphrase_adjustment_free(colorphrase_adjustment* adjustment) {
  delete adjustment;
}

}  // extern "C"
