// SPDX-License-Identifier: Apache-2.0
// Samples to channels and back.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "simd/lanes.h"

namespace colorphrase {
COLORPHRASE_ISA_SCOPE_BEGIN

// v / 255 as v times the double reciprocal, rounded to single precision.
inline constexpr std::array<float, 256> byte_channel_table = [] {
  std::array<float, 256> table{};
  for (int v = 0; v < 256; ++v)
    table[v] = static_cast<float>(static_cast<double>(v) * (1.0 / 255.0));
  return table;
}();

inline float byte_to_channel(uint8_t v) { return byte_channel_table[v]; }

// Nearest byte, halves up. Channels outside [0, 1] saturate rather than wrap, so a bright pixel
// never prints black; NaN gives 0. Returns the byte as an int32 (one per lane for a batch).
// Clamping the channel first gives the same bytes as saturating the rounded value (every
// channel from 1 up to the rounding edge already gives 255) and keeps the conversion in range.
template <class F>
inline auto channel_to_byte_value(F x) {
  const F zero = splat<F>(0.0f), one = splat<F>(1.0f);
  const F clamped = select(x > zero, select(x < one, x, one), zero);
  return truncate_to_int(widen(clamped) * 255.0 + 0.5);
}

inline uint8_t channel_to_byte(float x) { return static_cast<uint8_t>(channel_to_byte_value(x)); }

// Three samples packed into one word: red in the low byte, then green, then blue.
inline uint32_t pack_samples(uint8_t r, uint8_t g, uint8_t b) {
  return uint32_t{r} | (uint32_t{g} << 8) | (uint32_t{b} << 16);
}

// The same values as one single-precision division: a quotient is correctly rounded, and for
// every byte it rounds to where the double product does (checked here for all 256). A division
// is two instructions where the double product takes two conversions each way.
inline constexpr bool byte_division_matches_table = [] {
  for (int v = 0; v < 256; ++v)
    if (static_cast<float>(v) / 255.0f != byte_channel_table[v]) return false;
  return true;
}();
static_assert(byte_division_matches_table);

// A batch of packed samples to channels: the values of byte_channel_table, computed, which
// vectorises where lookups go lane by lane.
inline void packed_to_channels(const uint32_t* packed, float_lanes& r, float_lanes& g,
                               float_lanes& b) {
  mask_lanes words;
  std::memcpy(&words, packed, sizeof words);
  const float_lanes divisor = splat<float_lanes>(255.0f);
  auto channel = [divisor](mask_lanes bytes) {
    return __builtin_convertvector(bytes, float_lanes) / divisor;
  };
  r = channel(words & 0xff);
  g = channel((words >> 8) & 0xff);
  b = channel((words >> 16) & 0xff);
}

// A batch of three channels to packed samples: red in the low byte, then green, then blue.
inline void channels_to_packed(float_lanes r, float_lanes g, float_lanes b, uint32_t* packed) {
  const mask_lanes value =
      channel_to_byte_value(r) | (channel_to_byte_value(g) << 8) | (channel_to_byte_value(b) << 16);
  std::memcpy(packed, &value, sizeof value);
}

COLORPHRASE_ISA_SCOPE_END
}  // namespace colorphrase
