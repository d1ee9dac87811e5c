// SPDX-License-Identifier: Apache-2.0
// Samples to channels and back.
#pragma once

#include <array>
#include <bit>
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

// A float's bits as an unsigned word, and such a word as a signed one (one per lane for a
// batch). The batch forms are casts of the register, which std::bit_cast would make a function
// shared between the sets' units where it is not inlined.
typedef uint32_t word_lanes __attribute__((vector_size(lane_count * sizeof(uint32_t))));
inline uint32_t word_bits(float x) { return std::bit_cast<uint32_t>(x); }
inline word_lanes word_bits(float_lanes x) { return reinterpret_cast<word_lanes>(x); }
inline int32_t signed_word(uint32_t w) { return static_cast<int32_t>(w); }
inline mask_lanes signed_word(word_lanes w) { return reinterpret_cast<mask_lanes>(w); }

// a >> s for a below 2^24 and s up to 127, and so 0 for s above 31 (what the sets' variable
// shifts give), lane by lane. The baseline set has no variable shift: there a times 2^-s, which
// is exact, is truncated.
inline uint32_t shift_right_or_zero(uint32_t a, uint32_t s) { return s < 32 ? a >> s : 0; }
inline word_lanes shift_right_or_zero(word_lanes a, word_lanes s) {
#if defined(__AVX512F__)
  // The masked form with every lane: the plain one leaves a register undefined, which GCC warns
  // about.
  return reinterpret_cast<word_lanes>(
      _mm512_maskz_srlv_epi32(0xffff, reinterpret_cast<__m512i>(a), reinterpret_cast<__m512i>(s)));
#elif defined(__AVX2__)
  return reinterpret_cast<word_lanes>(
      _mm256_srlv_epi32(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(s)));
#else
  const float_lanes scale = reinterpret_cast<float_lanes>((127u - s) << 23);
  const float_lanes scaled =
      __builtin_convertvector(reinterpret_cast<mask_lanes>(a), float_lanes) * scale;
  return reinterpret_cast<word_lanes>(__builtin_convertvector(scaled, mask_lanes));
#endif
}

// Nearest byte, halves up: the truncation of c * 255 + 0.5 in double for the channel c in
// [0, 1]. Channels outside [0, 1] saturate rather than wrap, so a bright pixel never prints
// black; NaN gives 0. Returns the byte as an int32 (one per lane for a batch). Clamping the
// channel first gives the same bytes as saturating the rounded value (every channel from 1 up to
// the rounding edge already gives 255).
//
// The double sum is exact, so the byte is floor(255 c + 1/2), made here from the float's bits
// without the double's conversions: c = m 2^(e - 150) with the significand m (the leading bit
// set) and the biased exponent e, so q = floor(2 * 255 c) = 255 m >> (149 - e) (255 m < 2^32),
// made as (255 m >> 22) >> (127 - e), and the byte is (q + 1) >> 1. Below 2^-9, where every byte
// is 0, the second shift passes 31 and gives 0 (+0 is such a channel). The tests compare every
// float from 2^-9 to 1, one at a time and in batches.
template <class F>
inline auto channel_to_byte_value(F x) {
  const F zero = splat<F>(0.0f), one = splat<F>(1.0f);
  const F clamped = select(x > zero, select(x < one, x, one), zero);
  const auto bits = word_bits(clamped);
  const auto twice =
      shift_right_or_zero((((bits & 0x7fffffu) | 0x800000u) * 255u) >> 22, 127u - (bits >> 23));
  return signed_word((twice + 1u) >> 1);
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
