// SPDX-License-Identifier: Apache-2.0
// One pixel's part in a chunk: its colour collected, its result written. Shared by the walked
// layouts (batched_pass.h) and every instruction set's plain layout kernels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd/lanes.h"

namespace colorphrase {
COLORPHRASE_ISA_SCOPE_BEGIN

// A packed result (red in the low byte) into three samples.
inline void write_packed(uint8_t* r, uint8_t* g, uint8_t* b, uint32_t packed) {
  *r = static_cast<uint8_t>(packed);
  *g = static_cast<uint8_t>(packed >> 8);
  *b = static_cast<uint8_t>(packed >> 16);
}

// One pixel's colour into a chunk's collection: stored whether or not it is new, without a
// branch (a repeat's copy is overwritten by the next new colour); the pixel takes the index of
// the latest distinct colour's result. Returns whether the colour repeats the last one.
inline bool collect_colour(uint32_t colour, uint32_t* colours, ptrdiff_t& distinct,
                           uint32_t& last_colour, uint16_t& result_index) {
  colours[distinct] = colour;
  const bool repeat = colour == last_colour;
  distinct += !repeat;
  last_colour = colour;
  result_index = static_cast<uint16_t>(distinct);
  return repeat;
}

COLORPHRASE_ISA_SCOPE_END
}  // namespace colorphrase
