// SPDX-License-Identifier: Apache-2.0
// The layout kernels (layout_kernels.h) of one instruction set, included by batch_kernel_body.h
// into the set's scope. The plain forms are the baseline set's and the wider sets' tails. The
// wider forms take a vector of pixels at a time: the colours are compared with their left
// neighbours in lanes, the new ones compressed to the front and stored whole, and each pixel's
// result index is the count before the vector plus the new colours up to its lane. A vector of
// pixels has at most 16 distinct result indices, first to first + 15, so its results are one
// load and one permute, not a gather.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__AVX2__) || defined(__AVX512F__)
#include <immintrin.h>
#endif

#include "pipeline/chunk_collection.h"
#include "pipeline/layout_kernels.h"
#include "pipeline/pass_sizes.h"
#include "pipeline/pixel_shuffles.h"
#include "pipeline/sample_conversion.h"
#include "simd/compact_lanes.h"

namespace colorphrase {
COLORPHRASE_ISA_SCOPE_BEGIN
namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "words hold red in the low byte");

inline uint32_t read_word(const uint8_t* p) {
  uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}
inline void write_word(uint8_t* p, uint32_t word) { std::memcpy(p, &word, sizeof word); }

// Consecutive three-byte pixels one at a time. A pixel is read and written as a word where the
// byte after it is the next pixel's; the last pixel by bytes, so nothing past it is touched.
struct plain_interleaved_pixels {
  static int collect(const uint8_t* source, int count, uint32_t* colours, uint16_t* result_of,
                     int distinct_count, uint32_t& last_colour) {
    // Indexed in the address width, so that no step widens the count.
    ptrdiff_t distinct = distinct_count;
    constexpr size_t repeat_block_bytes = size_t{3} * repeat_block_pixels;
    const uint8_t* s = source;
    const int by_words = count - 1;
    int i = 0;
    bool in_long_run = false;
    while (i + repeat_block_pixels <= by_words) {
      // After a whole block of repeats, a block whose every pixel equals the one before it
      // repeats the run once more.
      if (in_long_run && std::memcmp(s, s - 3, repeat_block_bytes) == 0) {
        for (int k = 0; k < repeat_block_pixels; ++k)
          result_of[i + k] = static_cast<uint16_t>(distinct);
        i += repeat_block_pixels;
        s += repeat_block_bytes;
        continue;
      }
      const ptrdiff_t distinct_before = distinct;
#pragma GCC unroll 16
      for (int k = 0; k < repeat_block_pixels; ++k, ++i, s += 3)
        collect_colour(read_word(s) & 0xffffff, colours, distinct, last_colour, result_of[i]);
      in_long_run = distinct == distinct_before;  // no new colour in the block
    }
    for (; i < by_words; ++i, s += 3)
      collect_colour(read_word(s) & 0xffffff, colours, distinct, last_colour, result_of[i]);
    for (; i < count; ++i, s += 3)
      collect_colour(pack_samples(s[0], s[1], s[2]), colours, distinct, last_colour, result_of[i]);
    return static_cast<int>(distinct);
  }

  static void write(uint8_t* destination, const uint32_t* results, const uint16_t* result_of,
                    int pixels) {
    uint8_t* d = destination;
#pragma GCC unroll 4
    for (int i = 0; i < pixels - 1; ++i, d += 3) write_word(d, results[result_of[i]]);
    const uint32_t last = results[result_of[pixels - 1]];
    write_packed(d, d + 1, d + 2, last);
  }
};

struct plain_planar_pixels {
  static int collect(const uint8_t* const planes[3], int count, uint32_t* colours,
                     uint16_t* result_of, int distinct_count, uint32_t& last_colour) {
    ptrdiff_t distinct = distinct_count;
    const uint8_t *r = planes[0], *g = planes[1], *b = planes[2];
    for (int i = 0; i < count; ++i)
      collect_colour(pack_samples(r[i], g[i], b[i]), colours, distinct, last_colour, result_of[i]);
    return static_cast<int>(distinct);
  }

  static void write(uint8_t* const planes[3], const uint32_t* results, const uint16_t* result_of,
                    int pixels) {
    uint8_t *r = planes[0], *g = planes[1], *b = planes[2];
    for (int i = 0; i < pixels; ++i) write_packed(r + i, g + i, b + i, results[result_of[i]]);
  }
};

#if defined(__AVX2__) || defined(__AVX512F__)
// For each 8-bit mask of new colours, byte j: how many of bits 0 to j are set.
struct new_colour_counts {
  uint64_t up_to[256];
};
constexpr new_colour_counts make_new_colour_counts() {
  new_colour_counts table{};
  for (uint32_t bits = 0; bits < 256; ++bits) {
    uint64_t counts = 0, n = 0;
    for (uint32_t j = 0; j < 8; ++j) {
      n += bits >> j & 1;
      counts |= n << (8 * j);
    }
    table.up_to[bits] = counts;
  }
  return table;
}
inline constexpr new_colour_counts counts_of_new = make_new_colour_counts();

// The result indices of 8 pixels whose new colours are `fresh`, after `before` distinct ones.
inline __m128i result_indices(uint32_t fresh, int before) {
  const __m128i counts = _mm_cvtepu8_epi16(
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&counts_of_new.up_to[fresh])));
  return _mm_add_epi16(counts, _mm_set1_epi16(static_cast<int16_t>(before)));
}
#endif

#if defined(__AVX512F__)
// Whole vectors are loaded and stored plainly, the last short one of a call by mask: a masked
// load or store of a whole vector is much slower on some processors.

// A vector of colours into the chunk's collection (see collect_interleaved_fn); `left` holds
// each lane's left neighbour.
inline int take_colours(__m512i colour, __m512i left, lane_mask valid, uint32_t* colours,
                        uint16_t* result_of, int distinct) {
  const lane_mask fresh = _mm512_mask_cmpneq_epi32_mask(valid, colour, left);
  // Compressed in the register and stored plainly: the compressing store is slow on some
  // processors.
  _mm512_storeu_si512(colours + distinct, _mm512_maskz_compress_epi32(fresh, colour));
  const uint32_t low = fresh & 0xffu, high = static_cast<uint32_t>(fresh) >> 8;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(result_of), result_indices(low, distinct));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(result_of + 8),
                   result_indices(high, distinct + count_set(low)));
  return distinct + count_set(fresh);
}

// The results of n <= 16 pixels from result_of: one load from the lowest index, permuted.
inline __m512i results_of(const uint32_t* results, const uint16_t* result_of, int n) {
  const uint16_t first = result_of[0];
  const __m256i index = n == 16 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(result_of))
                                : _mm256_maskz_loadu_epi16(first_lanes(n), result_of);
  const __m512i local = _mm512_maskz_cvtepu16_epi32(
      all, _mm256_sub_epi16(index, _mm256_set1_epi16(static_cast<int16_t>(first))));
  return _mm512_maskz_permutexvar_epi32(all, local, _mm512_loadu_si512(results + first));
}

inline uint32_t last_lane(__m512i v, int n) {
  alignas(64) uint32_t lanes[16];
  _mm512_store_si512(lanes, v);
  return lanes[n - 1];
}

// The colours of n <= 16 consecutive three-byte pixels.
inline __m512i pixel_words(const uint8_t* p, int n) {
  if (n == 16)
    return pixel_words(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)));
  return pixel_words(_mm512_maskz_loadu_epi8(first_bytes(3 * n), p));
}

// n <= 16 packed results into their pixels' bytes.
inline void store_pixels(uint8_t* p, __m512i results, int n) {
  const __m512i packed = pixel_bytes(results);
  if (n == 16) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p),
                        _mm512_maskz_extracti64x4_epi64(0xf, packed, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32),
                     _mm512_maskz_extracti32x4_epi32(0xf, packed, 2));
  } else {
    _mm512_mask_storeu_epi8(p, first_bytes(3 * n), packed);
  }
}

// One plane's results of n <= 16 pixels.
inline void store_plane(uint8_t* p, __m512i words, int n) {
  const __m128i bytes = _mm512_maskz_cvtepi32_epi8(all, words);
  if (n == 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bytes);
  else
    _mm_mask_storeu_epi8(p, first_lanes(n), bytes);
}

struct lane_interleaved_pixels {
  static int collect(const uint8_t* source, int count, uint32_t* colours, uint16_t* result_of,
                     int distinct, uint32_t& last_colour) {
    __m512i before = _mm512_set1_epi32(static_cast<int>(last_colour));
    int n = 0;
    for (int i = 0; i < count; i += 16) {
      n = count - i < 16 ? count - i : 16;
      // The collection waited on its loads without it.
      prefetch_pixels_ahead(source + size_t{3} * i);
      const __m512i colour = pixel_words(source + size_t{3} * i, n);
      distinct = take_colours(colour, _mm512_maskz_alignr_epi32(all, colour, before, 15),
                              first_lanes(n), colours, result_of + i, distinct);
      before = colour;
    }
    if (n > 0) last_colour = last_lane(before, n);
    return distinct;
  }

  static void write(uint8_t* destination, const uint32_t* results, const uint16_t* result_of,
                    int pixels) {
    for (int i = 0; i < pixels; i += 16) {
      const int n = pixels - i < 16 ? pixels - i : 16;
      store_pixels(destination + size_t{3} * i, results_of(results, result_of + i, n), n);
    }
  }
};

struct lane_planar_pixels {
  static int collect(const uint8_t* const planes[3], int count, uint32_t* colours,
                     uint16_t* result_of, int distinct, uint32_t& last_colour) {
    __m512i before = _mm512_set1_epi32(static_cast<int>(last_colour));
    int n = 0;
    for (int i = 0; i < count; i += 16) {
      n = count - i < 16 ? count - i : 16;
      const __m512i colour = planar_colours(planes[0] + i, planes[1] + i, planes[2] + i, n);
      distinct = take_colours(colour, _mm512_maskz_alignr_epi32(all, colour, before, 15),
                              first_lanes(n), colours, result_of + i, distinct);
      before = colour;
    }
    if (n > 0) last_colour = last_lane(before, n);
    return distinct;
  }

  static void write(uint8_t* const planes[3], const uint32_t* results, const uint16_t* result_of,
                    int pixels) {
    for (int i = 0; i < pixels; i += 16) {
      const int n = pixels - i < 16 ? pixels - i : 16;
      const __m512i result = results_of(results, result_of + i, n);
      store_plane(planes[0] + i, result, n);
      store_plane(planes[1] + i, _mm512_maskz_srli_epi32(all, result, 8), n);
      store_plane(planes[2] + i, _mm512_maskz_srli_epi32(all, result, 16), n);
    }
  }
};

#elif defined(__AVX2__)
// 8 pixels a time; a chunk's last pixels short of 8 go the plain way.

// A vector of colours into the chunk's collection; `rotated` holds each lane's colour one lane
// up (the last lane's in lane 0), `rotated_before` the previous vector's.
inline int take_colours(__m256i colour, __m256i rotated, __m256i rotated_before, uint32_t* colours,
                        uint16_t* result_of, int distinct) {
  const __m256i left = _mm256_blend_epi32(rotated, rotated_before, 1);
  const uint32_t fresh = ~static_cast<uint32_t>(_mm256_movemask_ps(
                             _mm256_castsi256_ps(_mm256_cmpeq_epi32(colour, left)))) &
                         0xffu;
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(colours + distinct),
                      _mm256_permutevar8x32_epi32(colour, lane_order(compress_order.order[fresh])));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(result_of), result_indices(fresh, distinct));
  return distinct + count_set(fresh);
}

inline __m256i rotate_up(__m256i v) {
  return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6));
}

// The results of 8 pixels from result_of: one load from the lowest index, permuted.
inline __m256i results_of(const uint32_t* results, const uint16_t* result_of) {
  const uint16_t first = result_of[0];
  const __m128i index = _mm_loadu_si128(reinterpret_cast<const __m128i*>(result_of));
  const __m256i local =
      _mm256_cvtepu16_epi32(_mm_sub_epi16(index, _mm_set1_epi16(static_cast<int16_t>(first))));
  return _mm256_permutevar8x32_epi32(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(results + first)), local);
}

struct lane_interleaved_pixels {
  static int collect(const uint8_t* source, int count, uint32_t* colours, uint16_t* result_of,
                     int distinct, uint32_t& last_colour) {
    // 8 pixels are 6 words, loaded by mask so that nothing past them is read.
    const __m256i six_words = _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0);
    __m256i rotated_before = _mm256_set1_epi32(static_cast<int>(last_colour));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
      const __m256i raw =
          _mm256_maskload_epi32(reinterpret_cast<const int*>(source + size_t{3} * i), six_words);
      const __m256i colour = pixel_words(raw);
      const __m256i rotated = rotate_up(colour);
      distinct = take_colours(colour, rotated, rotated_before, colours, result_of + i, distinct);
      rotated_before = rotated;
    }
    if (i > 0) last_colour = static_cast<uint32_t>(_mm256_cvtsi256_si32(rotated_before));
    if (i == count) return distinct;
    return plain_interleaved_pixels::collect(source + size_t{3} * i, count - i, colours,
                                             result_of + i, distinct, last_colour);
  }

  static void write(uint8_t* destination, const uint32_t* results, const uint16_t* result_of,
                    int pixels) {
    int i = 0;
    for (; i + 8 <= pixels; i += 8)
      store_pixel_bytes(destination + size_t{3} * i, results_of(results, result_of + i));
    if (i < pixels)
      plain_interleaved_pixels::write(destination + size_t{3} * i, results, result_of + i,
                                      pixels - i);
  }
};

struct lane_planar_pixels {
  static int collect(const uint8_t* const planes[3], int count, uint32_t* colours,
                     uint16_t* result_of, int distinct, uint32_t& last_colour) {
    __m256i rotated_before = _mm256_set1_epi32(static_cast<int>(last_colour));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
      const __m256i colour = planar_colours(planes[0] + i, planes[1] + i, planes[2] + i);
      const __m256i rotated = rotate_up(colour);
      distinct = take_colours(colour, rotated, rotated_before, colours, result_of + i, distinct);
      rotated_before = rotated;
    }
    if (i > 0) last_colour = static_cast<uint32_t>(_mm256_cvtsi256_si32(rotated_before));
    if (i == count) return distinct;
    const uint8_t* const rest[3] = {planes[0] + i, planes[1] + i, planes[2] + i};
    return plain_planar_pixels::collect(rest, count - i, colours, result_of + i, distinct,
                                        last_colour);
  }

  static void write(uint8_t* const planes[3], const uint32_t* results, const uint16_t* result_of,
                    int pixels) {
    int i = 0;
    for (; i + 8 <= pixels; i += 8)
      store_planes(planes[0] + i, planes[1] + i, planes[2] + i, results_of(results, result_of + i));
    if (i < pixels) {
      uint8_t* const rest[3] = {planes[0] + i, planes[1] + i, planes[2] + i};
      plain_planar_pixels::write(rest, results, result_of + i, pixels - i);
    }
  }
};

#else
using lane_interleaved_pixels = plain_interleaved_pixels;
using lane_planar_pixels = plain_planar_pixels;
#endif

constexpr layout_kernels layout_kernel_functions{
    lane_interleaved_pixels::collect, lane_interleaved_pixels::write, lane_planar_pixels::collect,
    lane_planar_pixels::write};

}  // namespace
COLORPHRASE_ISA_SCOPE_END
}  // namespace colorphrase
