// SPDX-License-Identifier: Apache-2.0
// A prepared adjustment's kept colours read straight from the pixels: each pixel's colour gives
// the place of its word in the table (colour_cache.h, kept_colour_index.h) without hashing, so
// a block of pixels is unpacked into colours, their words gathered, and the known results packed
// and written at once, with no collection of distinct colours. The pixels whose word is not known
// yet are handed back for the kernel. Included by batch_kernel_body.h, inside the instruction set's
// namespace.
//
// Every word is read whole, as a relaxed atomic load (a gathered lane is one aligned word): a
// word another thread stores at the same time is seen either unknown or complete.
#pragma once

#include <cstddef>
#include <cstdint>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include "pipeline/kept_colour_index.h"
#include "pipeline/pass_sizes.h"
#include "pipeline/pixel_shuffles.h"
#include "pipeline/sample_conversion.h"

namespace colorphrase {
COLORPHRASE_ISA_SCOPE_BEGIN
namespace {

inline uint32_t read_kept_word(const uint32_t* words, uint32_t colour) {
  return __atomic_load_n(words + kept_colour_index(colour), __ATOMIC_RELAXED);
}

inline bool kept_known(uint32_t word) { return (word & kept_known_bit) != 0; }

// One pixel of three samples: its result written when known, else handed back as unknown.
inline void read_kept_pixel(const uint32_t* words, uint32_t colour, uint8_t* r, uint8_t* g,
                            uint8_t* b, int index, uint32_t* unknown, uint16_t* unknown_at,
                            int& missing) {
  const uint32_t word = read_kept_word(words, colour);
  if (kept_known(word)) {
    *r = static_cast<uint8_t>(word);
    *g = static_cast<uint8_t>(word >> 8);
    *b = static_cast<uint8_t>(word >> 16);
  } else {
    unknown[missing] = colour;
    unknown_at[missing] = static_cast<uint16_t>(index);
    ++missing;
  }
}

#if defined(__AVX512F__)
// The unknown lanes of a block: their colours and pixel indices moved to the front of the lists.
inline void hand_back_unknown(__mmask16 lanes, __m512i colour, int first, uint32_t* unknown,
                              uint16_t* unknown_at, int& missing) {
  const __m512i index =
      _mm512_add_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                       _mm512_set1_epi32(first));
  _mm512_storeu_si512(unknown + missing, _mm512_maskz_compress_epi32(lanes, colour));
  _mm256_storeu_si256(
      reinterpret_cast<__m256i*>(unknown_at + missing),
      _mm512_maskz_cvtepi32_epi16(0xffff, _mm512_maskz_compress_epi32(lanes, index)));
  missing += __builtin_popcount(lanes);
}

// Writes the bytes of a block of 16 pixels that `written` selects (all within its 48 bytes) as
// a 32-byte and a 16-byte store. One 64-byte store would overlap the next block's load by 16
// bytes even with those bytes masked off, and where the destination is the source (a band
// adjusted in place) the processor then holds that load until the store, and so this block's
// gather, is done: the blocks' gathers no longer overlap.
inline void store_block_bytes(uint8_t* d, __mmask64 written, __m512i bytes) {
  _mm256_mask_storeu_epi8(d, static_cast<__mmask32>(written),
                          _mm512_maskz_extracti64x4_epi64(0xf, bytes, 0));
  _mm_mask_storeu_epi8(d + 32, static_cast<__mmask16>(written >> 32),
                       _mm512_maskz_extracti32x4_epi32(0xf, bytes, 2));
}

inline __m512i gather_kept(const uint32_t* words, __mmask16 valid, __m512i colour) {
  typedef uint32_t colour_lanes __attribute__((vector_size(64)));
  const auto index =
      reinterpret_cast<__m512i>(kept_colour_index(reinterpret_cast<colour_lanes>(colour)));
  return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), valid, index, words, 4);
}

// A block of up to 16 pixels from pixel `first` read against the kept words, for either
// layout: `colours_of(n)` gives the block's n colours, packed. The unknown ones are handed back;
// the known lanes are for the caller to write.
struct kept_block {
  int pixels;
  __mmask16 known;
  bool all_known;
  __m512i word;
};

template <class ColoursOf>
inline kept_block read_kept_block(const uint32_t* words, int first, int count, ColoursOf colours_of,
                                  uint32_t* unknown, uint16_t* unknown_at, int& missing) {
  const int n = count - first < 16 ? count - first : 16;
  const __mmask16 valid = first_lanes(n);
  const __m512i colour = colours_of(n);
  const __m512i word = gather_kept(words, valid, colour);
  const __mmask16 known =
      _mm512_mask_test_epi32_mask(valid, word, _mm512_set1_epi32(static_cast<int>(kept_known_bit)));
  const bool all_known = known == valid;
  if (!all_known)
    hand_back_unknown(static_cast<__mmask16>(valid & ~known), colour, first, unknown, unknown_at,
                      missing);
  return {n, known, all_known, word};
}
#elif defined(__AVX2__)
inline __m256i gather_kept(const uint32_t* words, __m256i colour) {
  typedef uint32_t colour_lanes __attribute__((vector_size(32)));
  const auto index =
      reinterpret_cast<__m256i>(kept_colour_index(reinterpret_cast<colour_lanes>(colour)));
  return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(words),
                                     index, _mm256_set1_epi32(-1), 4);
}

// Whether all eight gathered words are known: a block with an unknown pixel is written pixel by
// pixel.
inline bool all_kept(__m256i word) {
  const __m256i known_bit = _mm256_set1_epi32(static_cast<int>(kept_known_bit));
  const __m256i known = _mm256_cmpeq_epi32(_mm256_and_si256(word, known_bit), known_bit);
  return _mm256_movemask_ps(_mm256_castsi256_ps(known)) == 0xff;
}
#endif

// Reads `count` contiguous three-byte pixels from `source`: each known one's result is written
// to `destination`; each unknown one's colour goes to `unknown` and its index to `unknown_at`,
// in pixel order, and its destination is left untouched. Returns how many are unknown. Reads and
// writes no byte outside the pixels; the lists hold count rounded up to widest_batch_colours.
// The destination may be the source, or behind it: a block is read before it is written.
int read_kept_interleaved(const uint32_t* words, const uint8_t* source, uint8_t* destination,
                          int count, uint32_t* unknown, uint16_t* unknown_at) {
  int missing = 0;
  int i = 0;
#if defined(__AVX512F__)
  for (; i < count; i += 16) {
    const uint8_t* s = source + size_t{3} * i;
    uint8_t* d = destination + size_t{3} * i;
    // Both streams: measured faster than the source alone, which was faster than neither.
    prefetch_pixels_ahead(s);
    prefetch_pixels_ahead(d);
    // A whole register is read where 64 bytes remain (the 16 past the block are unused): a
    // masked load is several times slower on some processors.
    const auto colours_of = [&](int n) {
      return pixel_words(count - i >= 22 ? _mm512_loadu_si512(s)
                                         : _mm512_maskz_loadu_epi8(first_bytes(3 * n), s));
    };
    const kept_block block =
        read_kept_block(words, i, count, colours_of, unknown, unknown_at, missing);
    __mmask64 written = first_bytes(3 * block.pixels);
    if (!block.all_known)
      written &= _mm512_movepi8_mask(pixel_bytes(_mm512_movm_epi32(block.known)));
    store_block_bytes(d, written, pixel_bytes(block.word));
  }
#elif defined(__AVX2__)
  // Eight pixels are six words.
  const __m256i six_words = _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0);
  for (; i + 8 <= count; i += 8) {
    const uint8_t* s = source + size_t{3} * i;
    uint8_t* d = destination + size_t{3} * i;
    // A whole register is read where 32 bytes remain, as on the wider set.
    const __m256i raw = count - i >= 11
                            ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s))
                            : _mm256_maskload_epi32(reinterpret_cast<const int*>(s), six_words);
    const __m256i colour = pixel_words(raw);
    const __m256i word = gather_kept(words, colour);
    if (all_kept(word)) {
      store_pixel_bytes(d, word);
      continue;
    }
    for (int k = 0; k < 8; ++k, s += 3, d += 3)
      read_kept_pixel(words, pack_samples(s[0], s[1], s[2]), d, d + 1, d + 2, i + k, unknown,
                      unknown_at, missing);
  }
#endif
  for (; i < count; ++i) {
    const uint8_t* s = source + size_t{3} * i;
    uint8_t* d = destination + size_t{3} * i;
    read_kept_pixel(words, pack_samples(s[0], s[1], s[2]), d, d + 1, d + 2, i, unknown, unknown_at,
                    missing);
  }
  return missing;
}

// The same for `count` pixels in three planes, pixel k at sample k of each.
int read_kept_planar(const uint32_t* words, const uint8_t* const source[3],
                     uint8_t* const destination[3], int count, uint32_t* unknown,
                     uint16_t* unknown_at) {
  const uint8_t *r = source[0], *g = source[1], *b = source[2];
  uint8_t *out_r = destination[0], *out_g = destination[1], *out_b = destination[2];
  int missing = 0;
  int i = 0;
#if defined(__AVX512F__)
  for (; i < count; i += 16) {
    const auto colours_of = [&](int n) { return planar_colours(r + i, g + i, b + i, n); };
    const kept_block block =
        read_kept_block(words, i, count, colours_of, unknown, unknown_at, missing);
    const __m512i word = block.word;
    _mm_mask_storeu_epi8(out_r + i, block.known, _mm512_maskz_cvtepi32_epi8(all, word));
    _mm_mask_storeu_epi8(out_g + i, block.known,
                         _mm512_maskz_cvtepi32_epi8(all, _mm512_maskz_srli_epi32(all, word, 8)));
    _mm_mask_storeu_epi8(out_b + i, block.known,
                         _mm512_maskz_cvtepi32_epi8(all, _mm512_maskz_srli_epi32(all, word, 16)));
  }
#elif defined(__AVX2__)
  for (; i + 8 <= count; i += 8) {
    const __m256i colour = planar_colours(r + i, g + i, b + i);
    const __m256i word = gather_kept(words, colour);
    if (all_kept(word)) {
      store_planes(out_r + i, out_g + i, out_b + i, word);
      continue;
    }
    for (int k = i; k < i + 8; ++k)
      read_kept_pixel(words, pack_samples(r[k], g[k], b[k]), out_r + k, out_g + k, out_b + k, k,
                      unknown, unknown_at, missing);
  }
#endif
  for (; i < count; ++i)
    read_kept_pixel(words, pack_samples(r[i], g[i], b[i]), out_r + i, out_g + i, out_b + i, i,
                    unknown, unknown_at, missing);
  return missing;
}

// Reads the pixels that `count` pixels' slots (three a pixel) name, as read_kept_interleaved
// does, while the slots name consecutive bytes from the first ones: the slots of each run of
// kept_slot_run_pixels are checked (by `consecutive`, the set's slot check) just before the
// run's pixels are read, in one sweep, so that the checks' loads overlap the reads' gathers.
// Stops before the first run whose slots do not, and gives in `pixels_read` the pixels it read;
// the unknown ones' indices are from the first pixel.
template <bool (*consecutive)(unsigned char* const*, size_t)>
__attribute__((flatten)) int read_kept_slots(const uint32_t* words,
                                             unsigned char* const* source_slots,
                                             unsigned char* const* destination_slots, int count,
                                             uint32_t* unknown, uint16_t* unknown_at,
                                             int& pixels_read) {
  const uint8_t* source = source_slots[0];
  uint8_t* destination = destination_slots[0];
  // Compared as addresses: where the slots stop naming consecutive bytes, the expected address
  // may lie outside any pixels.
  const auto names = [](unsigned char* const* slot, const uint8_t* first, size_t at) {
    return reinterpret_cast<uintptr_t>(slot[at]) == reinterpret_cast<uintptr_t>(first) + at;
  };
  int missing = 0;
  int i = 0;
  for (; i < count; i += kept_slot_run_pixels) {
    const int n = count - i < kept_slot_run_pixels ? count - i : kept_slot_run_pixels;
    const size_t at = size_t{3} * i, slots = size_t{3} * static_cast<size_t>(n);
    if (!names(source_slots, source, at) || !names(destination_slots, destination, at) ||
        !consecutive(source_slots + at, slots) || !consecutive(destination_slots + at, slots))
      break;
    const int run_missing = read_kept_interleaved(words, source + at, destination + at, n,
                                                  unknown + missing, unknown_at + missing);
    for (int k = missing; k < missing + run_missing; ++k)
      unknown_at[k] = static_cast<uint16_t>(unknown_at[k] + i);
    missing += run_missing;
  }
  pixels_read = i < count ? i : count;
  return missing;
}

}  // namespace
COLORPHRASE_ISA_SCOPE_END
}  // namespace colorphrase
