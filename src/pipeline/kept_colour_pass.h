// SPDX-License-Identifier: Apache-2.0
// The pass over contiguous or planar pixels with a prepared adjustment's kept colours. Each
// pixel's colour indexes its word directly, so the kernels read the known results per pixel and
// write them at once (batch_kernel_set::read_kept_*); only the pixels whose colour is not kept
// yet are collected, their runs of a repeated colour computed once, and the new results kept
// and written. A later page of a job meets mostly kept colours; a new one is computed once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pipeline/batch_kernels.h"
#include "pipeline/batched_pass.h"
#include "pipeline/colour_cache.h"
#include "pipeline/pass_sizes.h"

namespace colorphrase {

// Contiguous three-byte pixels where no pixel reads what an earlier one writes.
class kept_interleaved_pixels {
 public:
  kept_interleaved_pixels(const uint8_t* source, uint8_t* destination)
      : source_(source), destination_(destination) {}

  // Writes the known results of the next `count` pixels; returns how many are unknown.
  int read(const batch_kernel_set& kernels, const uint32_t* words, int count, uint32_t* unknown,
           uint16_t* unknown_at) {
    chunk_destination_ = destination_;
    const int missing =
        kernels.read_kept_interleaved(words, source_, destination_, count, unknown, unknown_at);
    source_ += size_t{3} * count;
    destination_ += size_t{3} * count;
    return missing;
  }
  // The results of the unknown pixels of the chunk just read, by bytes: the pixels around them
  // hold their results already.
  void write(const uint16_t* unknown_at, const uint32_t* results, const uint16_t* result_of,
             int missing) const {
    for (int k = 0; k < missing; ++k)
      interleaved_target{chunk_destination_ + size_t{3} * unknown_at[k]}.write(
          results[result_of[k]]);
  }

 private:
  const uint8_t* source_;
  uint8_t* destination_;
  uint8_t* chunk_destination_ = nullptr;
};

// Pixels in three planes where no pixel reads what an earlier one writes.
class kept_planar_pixels {
 public:
  kept_planar_pixels(const uint8_t* const source[3], uint8_t* const destination[3])
      : source_{source[0], source[1], source[2]},
        destination_{destination[0], destination[1], destination[2]} {}

  int read(const batch_kernel_set& kernels, const uint32_t* words, int count, uint32_t* unknown,
           uint16_t* unknown_at) {
    const int missing =
        kernels.read_kept_planar(words, source_, destination_, count, unknown, unknown_at);
    for (int c = 0; c < 3; ++c) {
      chunk_destination_[c] = destination_[c];
      source_[c] += count;
      destination_[c] += count;
    }
    return missing;
  }
  void write(const uint16_t* unknown_at, const uint32_t* results, const uint16_t* result_of,
             int missing) const {
    for (int k = 0; k < missing; ++k) {
      const size_t i = unknown_at[k];
      write_packed(chunk_destination_[0] + i, chunk_destination_[1] + i, chunk_destination_[2] + i,
                   results[result_of[k]]);
    }
  }

 private:
  const uint8_t* source_[3];
  uint8_t* destination_[3];
  uint8_t* chunk_destination_[3] = {};
};

// The chunk loop of the kept colours: the known pixels are written by Layout::read, the unknown
// ones collected (a run of one colour computed once), computed, kept and written.
template <class Layout>
void batch_kept_chunks(Layout& layout, uint32_t count, const batch_kernel_set& kernels,
                       const batch_chain& chain, const colour_cache& kept) {
  constexpr int chunk = chunk_pixels;
  alignas(64) uint32_t unknown[chunk];
  uint16_t unknown_at[chunk];
  // The distinct unknown colours, padded to whole batches (the lanes past them hold earlier
  // colours, computed and ignored), and their results from index 1 on.
  alignas(64) uint32_t colours[chunk] = {};
  alignas(64) uint32_t results[1 + chunk];
  uint16_t result_of[chunk];
  static_assert(chunk <= UINT16_MAX);
  const uint32_t* words = kept.words();
  for (uint32_t done = 0; done < count;) {
    const int limit = count - done < uint32_t{chunk} ? static_cast<int>(count - done) : chunk;
    done += static_cast<uint32_t>(limit);
    const int missing = layout.read(kernels, words, limit, unknown, unknown_at);
    if (missing == 0) continue;
    ptrdiff_t distinct = 0;
    uint32_t last_colour = UINT32_MAX;  // no packed triple has this value
    for (int k = 0; k < missing; ++k)
      collect_colour(unknown[k], colours, distinct, last_colour, result_of[k]);
    kernels.run(chain, colours, results + 1, static_cast<int>(distinct));
    kept.remember(colours, results + 1, static_cast<int>(distinct));
    layout.write(unknown_at, results, result_of, missing);
  }
}

// With kept colours, contiguous and planar pixels take the loop above in place of the per-call
// one (batched_pass.h): these overloads are chosen for a colour_cache.
inline void batch_contiguous_pixels(const uint8_t* source, uint8_t* destination, uint32_t count,
                                    const batch_kernel_set& kernels, const batch_chain& chain,
                                    const colour_cache* kept) {
  kept_interleaved_pixels pixels(source, destination);
  batch_kept_chunks(pixels, count, kernels, chain, *kept);
}

inline void batch_planar_pixels(const uint8_t* const source[3], uint8_t* const destination[3],
                                uint32_t count, const batch_kernel_set& kernels,
                                const batch_chain& chain, const colour_cache* kept) {
  kept_planar_pixels pixels(source, destination);
  batch_kept_chunks(pixels, count, kernels, chain, *kept);
}

}  // namespace colorphrase
