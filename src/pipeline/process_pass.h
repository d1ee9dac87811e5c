// SPDX-License-Identifier: Apache-2.0
// The pass over prepared stages, for the exported entries, the tools and the tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pipeline/prepared_pass.h"

namespace colorphrase {

struct pass_addressing {
  unsigned char** source;
  unsigned char** destination;
  int32_t pixel_step;
  uint32_t pixel_count;
  uint32_t row_length;
  int32_t row_skip;
};

// The pixels named by the pointer slots, one after another; nothing when either array is null.
void run_pass(const pass_addressing& at, const prepared_pass& prepared);

// Rows of interleaved RGB: the same bytes as the pointer slots naming those samples; nothing
// when either side is null.
void run_rows(const uint8_t* source, size_t source_stride, uint8_t* destination,
              size_t destination_stride, uint32_t width, uint32_t height,
              const prepared_pass& prepared);

// `count` interleaved pixels, each `pixel_bytes` after the last (3 for RGB, 4 for RGBA); only
// the three colour bytes of each destination pixel are written, so alpha is left alone. Source
// and destination may be the same buffer. Safe to call from several threads on one
// prepared_pass.
void process_interleaved(const prepared_pass& prepared, const uint8_t* source, uint8_t* destination,
                         size_t count, size_t pixel_bytes) noexcept;

}  // namespace colorphrase
