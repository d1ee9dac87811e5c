// SPDX-License-Identifier: Apache-2.0
// Moving the lanes a mask selects to the front of a batch and back again, so that work which
// applies to few colours runs on dense batches of those colours alone. Only data moves: every
// value comes back bit for bit.
#pragma once

#include <cstdint>
#if defined(__AVX2__) || defined(__AVX512F__)
#include <immintrin.h>
#endif

#include "simd/lanes.h"

namespace colorphrase {
COLORPHRASE_ISA_SCOPE_BEGIN

// How many bits are set (the builtin: std::popcount would be a function shared between the
// sets' units).
inline int count_set(uint32_t bits) { return __builtin_popcount(bits); }

// The mask's lanes as bits, lane 0 lowest.
inline uint32_t lane_bits(mask_lanes m) {
#if defined(__AVX512F__)
  const __m512i lanes = reinterpret_cast<__m512i>(m);
  return _mm512_test_epi32_mask(lanes, lanes);
#elif defined(__AVX2__)
  return static_cast<uint32_t>(_mm256_movemask_ps(reinterpret_cast<__m256>(m)));
#else
  uint32_t bits = 0;
  for (int i = 0; i < lane_count; ++i) bits |= uint32_t{m[i] != 0} << i;
  return bits;
#endif
}

#if defined(__AVX2__) && !defined(__AVX512F__)
// For each 8-bit mask, the source lane of each lane of the compressed batch (compress) or the
// dense lane each selected lane takes (expand), four bits a lane. Plain arrays: a library
// template's accessor would be a function shared with the other sets' units.
struct lane_orders {
  uint32_t order[256];
};
constexpr lane_orders make_lane_orders(bool compressing) {
  lane_orders table{};
  for (uint32_t bits = 0; bits < 256; ++bits) {
    uint32_t packed = 0, n = 0;
    for (uint32_t i = 0; i < 8; ++i) {
      if ((bits >> i & 1) == 0) continue;
      packed |= compressing ? i << (4 * n) : n << (4 * i);
      ++n;
    }
    table.order[bits] = packed;
  }
  return table;
}
inline constexpr lane_orders compress_order = make_lane_orders(true);
inline constexpr lane_orders expand_order = make_lane_orders(false);
inline __m256i lane_order(uint32_t packed) {
  const __m256i shifts = _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28);
  return _mm256_and_si256(_mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int>(packed)), shifts),
                          _mm256_set1_epi32(7));
}
#endif

// The lanes of v whose bit is set, in order, at the front; the lanes after them are undefined.
inline float_lanes compress(uint32_t bits, float_lanes v) {
#if defined(__AVX512F__)
  return reinterpret_cast<float_lanes>(
      _mm512_maskz_compress_ps(static_cast<__mmask16>(bits), reinterpret_cast<__m512>(v)));
#elif defined(__AVX2__)
  return reinterpret_cast<float_lanes>(_mm256_permutevar8x32_ps(
      reinterpret_cast<__m256>(v), lane_order(compress_order.order[bits])));
#else
  float_lanes out = v;
  int n = 0;
  for (int i = 0; i < lane_count; ++i) {
    out[n] = v[i];
    n += static_cast<int>(bits >> i & 1);
  }
  return out;
#endif
}

// The inverse: the lanes whose bit is set take dense's lanes in order; the others keep `kept`.
inline float_lanes expand(uint32_t bits, float_lanes dense, float_lanes kept) {
#if defined(__AVX512F__)
  return reinterpret_cast<float_lanes>(_mm512_mask_expand_ps(reinterpret_cast<__m512>(kept),
                                                             static_cast<__mmask16>(bits),
                                                             reinterpret_cast<__m512>(dense)));
#elif defined(__AVX2__)
  const __m256 spread = _mm256_permutevar8x32_ps(reinterpret_cast<__m256>(dense),
                                                 lane_order(expand_order.order[bits]));
  const __m256 chosen = _mm256_castsi256_ps(_mm256_srlv_epi32(
      _mm256_set1_epi32(static_cast<int>(bits)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
  const __m256 lanes = _mm256_castsi256_ps(
      _mm256_slli_epi32(_mm256_castps_si256(chosen), 31));  // the lane's bit as its sign
  return reinterpret_cast<float_lanes>(
      _mm256_blendv_ps(reinterpret_cast<__m256>(kept), spread, lanes));
#else
  float_lanes out = kept;
  int n = 0;
  for (int i = 0; i < lane_count; ++i) {
    if (bits >> i & 1) out[i] = dense[n++];
  }
  return out;
#endif
}

COLORPHRASE_ISA_SCOPE_END
}  // namespace colorphrase
