// SPDX-License-Identifier: Apache-2.0
// Three-byte pixels into colour words (red in the low byte) and back, and planes into colour
// words, a vector at a time: the shuffles the chunk layout kernels (layout_kernel_body.h) and the
// kept-colour reads (kept_colour_reads.h) share. Included inside the instruction set's scope.
#pragma once

#include <cstddef>
#include <cstdint>
#if defined(__AVX2__) || defined(__AVX512F__)
#include <immintrin.h>
#endif

#include "simd/lanes.h"

namespace colorphrase {
COLORPHRASE_ISA_SCOPE_BEGIN
namespace {

#if defined(__AVX2__) || defined(__AVX512F__)
// Within a 128-bit lane: its 12 bytes of four pixels spread to a word each, and back.
inline __m128i pixels_to_words_bytes() {
  return _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
}
inline __m128i words_to_pixels_bytes() {
  return _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
}
#endif

#if defined(__AVX512F__)
using lane_mask = __mmask16;
// The masked forms with every lane: the plain ones leave a register undefined, which GCC warns
// about.
constexpr lane_mask all = 0xffff;

inline lane_mask first_lanes(int n) { return static_cast<lane_mask>((1u << n) - 1); }
inline __mmask64 first_bytes(int n) { return (__mmask64{1} << n) - 1; }

// How far ahead of their reads consecutive three-byte pixels are prefetched: the processor's own
// prefetch runs too short a way ahead of one stream read at this rate (measured on the
// collection: 2048 bytes beat 512, and 1536 to 3072 bytes are within noise). A prefetch never
// faults, so the address may pass the pixels' end.
constexpr uintptr_t interleaved_prefetch_bytes = 2048;
inline void prefetch_pixels_ahead(const uint8_t* pixels) {
  const uintptr_t ahead = reinterpret_cast<uintptr_t>(pixels) + interleaved_prefetch_bytes;
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
}

// The colours of 16 pixels whose 48 bytes begin `bytes`: each 128-bit lane takes the 12 bytes
// of its four pixels, then a byte shuffle makes words.
inline __m512i pixel_words(__m512i bytes) {
  const __m512i spread = _mm512_maskz_permutexvar_epi32(
      all, _mm512_setr_epi32(0, 1, 2, 2, 3, 4, 5, 5, 6, 7, 8, 8, 9, 10, 11, 11), bytes);
  return _mm512_shuffle_epi8(spread, _mm512_maskz_broadcast_i32x4(all, pixels_to_words_bytes()));
}
// The same from the first 32 and the last 16 of the 48 bytes, loaded apart.
inline __m512i pixel_words(__m256i low, __m128i high) {
  const __m512i spread = _mm512_permutex2var_epi32(
      _mm512_castsi256_si512(low),
      _mm512_setr_epi32(0, 1, 2, 2, 3, 4, 5, 5, 6, 7, 16, 16, 17, 18, 19, 19),
      _mm512_castsi128_si512(high));
  return _mm512_shuffle_epi8(spread, _mm512_maskz_broadcast_i32x4(all, pixels_to_words_bytes()));
}

// 16 colour words into the 48 bytes of their pixels, at the front: each 128-bit lane packs its
// four words into 12 bytes, then the lanes close up.
inline __m512i pixel_bytes(__m512i words) {
  return _mm512_maskz_permutexvar_epi32(
      all, _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0, 0, 0, 0),
      _mm512_shuffle_epi8(words, _mm512_maskz_broadcast_i32x4(all, words_to_pixels_bytes())));
}

// One plane's samples of n <= 16 pixels as words; a whole vector is loaded plainly, a short one
// by mask (a masked load of a whole vector is much slower on some processors).
inline __m512i plane_words(const uint8_t* p, int n) {
  const __m128i bytes = n == 16 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))
                                : _mm_maskz_loadu_epi8(first_lanes(n), p);
  return _mm512_maskz_cvtepu8_epi32(all, bytes);
}
// The colours of n <= 16 pixels in three planes.
inline __m512i planar_colours(const uint8_t* r, const uint8_t* g, const uint8_t* b, int n) {
  return _mm512_or_si512(plane_words(r, n),
                         _mm512_or_si512(_mm512_maskz_slli_epi32(all, plane_words(g, n), 8),
                                         _mm512_maskz_slli_epi32(all, plane_words(b, n), 16)));
}

#elif defined(__AVX2__)
// The colours of 8 pixels whose 24 bytes begin `bytes`: each 128-bit lane takes the 12 bytes of
// its four pixels, then a byte shuffle makes words.
inline __m256i pixel_words(__m256i bytes) {
  return _mm256_shuffle_epi8(
      _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 2, 3, 4, 5, 5)),
      _mm256_broadcastsi128_si256(pixels_to_words_bytes()));
}

// 8 colour words into the 24 bytes of their pixels at `p`, and no others.
inline void store_pixel_bytes(uint8_t* p, __m256i words) {
  const __m256i packed = _mm256_permutevar8x32_epi32(
      _mm256_shuffle_epi8(words, _mm256_broadcastsi128_si256(words_to_pixels_bytes())),
      _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(packed, 1));
}

// The colours of 8 pixels in three planes.
inline __m256i planar_colours(const uint8_t* r, const uint8_t* g, const uint8_t* b) {
  const auto plane = [](const uint8_t* p) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  };
  return _mm256_or_si256(
      plane(r), _mm256_or_si256(_mm256_slli_epi32(plane(g), 8), _mm256_slli_epi32(plane(b), 16)));
}

// 8 colour words into the 8 samples of each plane: each 128-bit lane gathers its four reds,
// greens and blues, then the planes close up (reds in the low 8 bytes, greens in the next 8,
// blues in the upper half's low 8).
inline void store_planes(uint8_t* r, uint8_t* g, uint8_t* b, __m256i words) {
  const __m256i by_channel = _mm256_broadcastsi128_si256(
      _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, -1, -1, -1, -1));
  const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(words, by_channel),
                                                    _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
  const __m128i red_green = _mm256_castsi256_si128(bytes);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(r), red_green);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(g), _mm_srli_si128(red_green, 8));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(b), _mm256_extracti128_si256(bytes, 1));
}
#endif

}  // namespace
COLORPHRASE_ISA_SCOPE_END
}  // namespace colorphrase
