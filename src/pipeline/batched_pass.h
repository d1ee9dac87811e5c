// The pass over batches. Pixels are taken in chunks: their colours are read, runs of a repeated
// colour are computed once (within one call the chain is a pure function of the input colour),
// the distinct colours go through the chosen instruction set's kernel in batches of lane_count,
// and the results are written back in pixel order.
#pragma once

#include <cstdint>
#include <cstring>

#include "pipeline/batch_kernels.h"

namespace colorphrase {

// The six samples of one pixel.
struct pixel_samples {
  const uint8_t* source[3];
  uint8_t* destination[3];
};

#ifndef COLORPHRASE_COLOUR_CACHE
#define COLORPHRASE_COLOUR_CACHE 0
#endif

inline uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Recent colours and their results, by a hash of the colour.
struct colour_cache {
  static constexpr int bits = 12;
  uint32_t key[1 << bits];  // colour + 1, 0 when empty
  uint8_t result[1 << bits][3];
  static uint32_t slot(uint32_t colour) { return (colour * 2654435761u) >> (32 - bits); }
};

// Walk: an object whose next() gives each pixel's samples in pass order.
template <class Walk, bool with_cache = COLORPHRASE_COLOUR_CACHE>
void run_batched(Walk walk, uint32_t count, const batch_kernel_set& kernels,
                 const batch_chain& chain) {
  constexpr int chunk = 16 * lane_count;
  // Distinct colours of a chunk as planes, padded to whole batches; unused lanes stay zero.
  // Behind them: the result carried from the last chunk, then results found in the cache.
  constexpr int carried = chunk, first_cached = chunk + 1;
  alignas(64) uint8_t in[3][chunk] = {};
  alignas(64) uint8_t out[3][2 * chunk + 1];
  uint8_t* destinations[chunk][3];
  uint16_t result_of[chunk];
  static thread_local colour_cache cache;
  if constexpr (with_cache) std::memset(cache.key, 0, sizeof cache.key);

  // The last colour seen and its result, carried from chunk to chunk.
  uint32_t last_colour = UINT32_MAX;

  uint32_t done = 0;
  bool have_pending = false;
  pixel_samples pending{};
  while (done < count) {
    int pixels = 0, distinct = 0, cached = 0;
    int last_result = carried;
    uintptr_t lowest_write = UINTPTR_MAX, highest_write = 0;
    while (pixels < chunk && done + pixels < count) {
      const pixel_samples p = have_pending ? pending : walk.next();
      have_pending = false;
      // A pixel that could read a sample an earlier pixel of this chunk writes must see that
      // write: the chunk ends before it. Reads outside the span of the chunk's writes are safe,
      // which holds for separate buffers and for layouts that walk forward in place.
      uintptr_t lowest_read = address(p.source[0]), highest_read = lowest_read;
      for (int c = 1; c < 3; ++c) {
        const uintptr_t a = address(p.source[c]);
        if (a < lowest_read) lowest_read = a;
        if (a > highest_read) highest_read = a;
      }
      if (pixels > 0 && !(highest_read < lowest_write || lowest_read > highest_write)) {
        pending = p;
        have_pending = true;
        break;
      }
      const uint8_t r = *p.source[0], g = *p.source[1], b = *p.source[2];
      const uint32_t colour = (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
      // A repeat shares its predecessor's result.
      if (colour != last_colour) {
        last_colour = colour;
        const uint32_t slot = colour_cache::slot(colour);
        if (with_cache && cache.key[slot] == colour + 1) {
          last_result = first_cached + cached++;
          for (int c = 0; c < 3; ++c) out[c][last_result] = cache.result[slot][c];
        } else {
          in[0][distinct] = r;
          in[1][distinct] = g;
          in[2][distinct] = b;
          last_result = distinct++;
        }
      }
      result_of[pixels] = static_cast<uint16_t>(last_result);
      for (int c = 0; c < 3; ++c) {
        destinations[pixels][c] = p.destination[c];
        const uintptr_t a = address(p.destination[c]);
        if (a < lowest_write) lowest_write = a;
        if (a > highest_write) highest_write = a;
      }
      ++pixels;
    }

    if (distinct > 0) kernels.run(chain, in[0], in[1], in[2], out[0], out[1], out[2], distinct);
    for (int i = 0; i < pixels; ++i) {
      const int k = result_of[i];
      *destinations[i][0] = out[0][k];
      *destinations[i][1] = out[1][k];
      *destinations[i][2] = out[2][k];
    }
    // The chunk's last colour is carried into the next chunk.
    for (int c = 0; c < 3; ++c) out[c][carried] = out[c][last_result];
    if constexpr (with_cache) {
      for (int i = 0; i < distinct; ++i) {
        const uint32_t colour = (uint32_t{in[0][i]} << 16) | (uint32_t{in[1][i]} << 8) | in[2][i];
        const uint32_t slot = colour_cache::slot(colour);
        cache.key[slot] = colour + 1;
        for (int c = 0; c < 3; ++c) cache.result[slot][c] = out[c][i];
      }
    }
    done += static_cast<uint32_t>(pixels);
  }
}

}  // namespace colorphrase
