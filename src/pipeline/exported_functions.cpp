// SPDX-License-Identifier: Apache-2.0
// The exported C functions: each prepares its call's stages and hands the pixels to the pass.
#include <cstddef>
#include <cstdint>

#include "colorphrase/colorphrase.h"
#include "pipeline/phrase_report.h"
#include "pipeline/prepared_pass.h"
#include "pipeline/process_pass.h"

extern "C" {

// Stages are prepared afresh on each call and dropped on return, so no computed colour carries
// over to the next call; a colorphrase_adjustment is what keeps them.
COLORPHRASE_EXPORT void process_mimic_data(unsigned char** source, unsigned char** destination,
                                           int32_t pixel_step, uint32_t pixel_count,
                                           uint32_t row_length, int32_t row_skip,
                                           const float* mimic, const float* tone_settings,
                                           const char** phrase_text) {
  using namespace colorphrase;
  // The pass reads the mimic block where it was given. No copy is needed here, because `prepared`
  // is gone before the caller gets its block back.
  const prepared_pass prepared(mimic, tone_settings, phrase_text);
  run_pass({source, destination, pixel_step, pixel_count, row_length, row_skip}, prepared);
}

COLORPHRASE_EXPORT void process_rgb8(const unsigned char* source, size_t source_stride,
                                     unsigned char* destination, size_t destination_stride,
                                     uint32_t width, uint32_t height, const float* mimic,
                                     const float* tone_settings, const char** phrase_text) {
  using namespace colorphrase;
  const prepared_pass prepared(mimic, tone_settings, phrase_text);
  run_rows(source, source_stride, destination, destination_stride, width, height, prepared);
}

// Returns 0 with all three fields filled, or -1 for a null argument or when report_phrase returns
// false.
COLORPHRASE_EXPORT int32_t colorphrase_report_phrase(const char* phrase_text,
                                                     colorphrase_phrase_report* report) {
  if (phrase_text == nullptr || report == nullptr) return -1;
  colorphrase::phrase_report found;
  // The result lands in a local first, so the caller's report is left untouched on every -1
  // return.
  if (!colorphrase::report_phrase(phrase_text, found)) return -1;
  report->rule_count = found.rule_count;
  report->stopped_at = found.stopped_at;
  report->expected = found.expected;
  return 0;
}

COLORPHRASE_EXPORT const char* colorphrase_version(void) { return COLORPHRASE_VERSION_STRING; }

COLORPHRASE_EXPORT int32_t test_method(int32_t value) {
  // The low 32 bits of the square, without signed overflow.
  const uint32_t v = static_cast<uint32_t>(value);
  // Unsigned multiplication wraps modulo 2^32: -3 gives 9, 65536 gives 0, and 46341 gives
  // 2147488281, which converts to -2147479015.
  return static_cast<int32_t>(v * v);
}

// A null pointer is accepted and nothing is written.
COLORPHRASE_EXPORT void test_method2(int32_t* out) {
  if (out != nullptr) *out = 100;
}

}  // extern "C"
