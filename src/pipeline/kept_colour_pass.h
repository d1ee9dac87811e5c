// SPDX-License-Identifier: Apache-2.0
// The pass over contiguous or planar pixels with a prepared adjustment's kept colours. Each
// pixel's colour gives the place of its word without hashing, so the kernels read the known results
// per pixel and write them at once (batch_kernel_set::read_kept_*); only the pixels whose colour is
// not kept yet are collected, their runs of a repeated colour computed once, and the new results
// kept and written. A later page of a job meets mostly kept colours; a new one is computed once.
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

  // Writes the known results of the `count` pixels from pixel `first` on; returns how many are
  // unknown, their indices from `first`. Reads all `count` pixels.
  int read(const batch_kernel_set& kernels, const uint32_t* words, uint32_t first, int count,
           uint32_t* unknown, uint16_t* unknown_at, int& /*pixels_read*/) const {
    return kernels.read_kept_interleaved(words, source_ + size_t{3} * first,
                                         destination_ + size_t{3} * first, count, unknown,
                                         unknown_at);
  }
  // The result of pixel `at`, by bytes: the pixels around it hold their results already.
  void write(uint32_t at, uint32_t packed) const {
    interleaved_target{destination_ + size_t{3} * at}.write(packed);
  }

 private:
  const uint8_t* source_;
  uint8_t* destination_;
};

// Pixels in three planes where no pixel reads what an earlier one writes.
class kept_planar_pixels {
 public:
  kept_planar_pixels(const uint8_t* const source[3], uint8_t* const destination[3])
      : source_{source[0], source[1], source[2]},
        destination_{destination[0], destination[1], destination[2]} {}

  int read(const batch_kernel_set& kernels, const uint32_t* words, uint32_t first, int count,
           uint32_t* unknown, uint16_t* unknown_at, int& /*pixels_read*/) const {
    const uint8_t* const source[3] = {source_[0] + first, source_[1] + first, source_[2] + first};
    uint8_t* const destination[3] = {destination_[0] + first, destination_[1] + first,
                                     destination_[2] + first};
    return kernels.read_kept_planar(words, source, destination, count, unknown, unknown_at);
  }
  void write(uint32_t at, uint32_t packed) const {
    write_packed(destination_[0] + at, destination_[1] + at, destination_[2] + at, packed);
  }

 private:
  const uint8_t* source_[3];
  uint8_t* destination_[3];
};

// Pixels that pointer slots name, three a pixel, as long as the slots name contiguous pixels
// from the first ones and the destination is not ahead of the source (destination_not_ahead
// over all of them): the slots are checked as the pixels are read.
class kept_slot_pixels {
 public:
  kept_slot_pixels(unsigned char* const* source, unsigned char* const* destination)
      : source_slots_(source), destination_slots_(destination) {}

  // As the layouts above, but `pixels_read` gives how many pixels were read: fewer than `count`
  // where the slots stop naming contiguous pixels.
  int read(const batch_kernel_set& kernels, const uint32_t* words, uint32_t first, int count,
           uint32_t* unknown, uint16_t* unknown_at, int& pixels_read) const {
    const size_t at = size_t{3} * first;
    if (address(source_slots_[at]) != address(source_slots_[0]) + at ||
        address(destination_slots_[at]) != address(destination_slots_[0]) + at) {
      pixels_read = 0;
      return 0;
    }
    return kernels.read_kept_slots(words, source_slots_ + at, destination_slots_ + at, count,
                                   unknown, unknown_at, pixels_read);
  }
  void write(uint32_t at, uint32_t packed) const {
    interleaved_target{destination_slots_[0] + size_t{3} * at}.write(packed);
  }

 private:
  unsigned char* const* source_slots_;
  unsigned char* const* destination_slots_;
};

// The loop of the kept colours: Layout::read writes the known pixels of each chunk; the unknown
// ones are gathered over chunks, up to kept_unknown_pixels, so that the kernel runs on many at
// once (a later page has a few in most chunks), then collected (a run of one colour computed
// once), computed, kept and written. Deferring their writes is sound: no pixel of these layouts
// reads what another writes. Returns how many of the `count` pixels ran: fewer where
// Layout::read reads fewer than it was given, after which the loop stops.
template <class Layout>
uint32_t batch_kept_chunks(const Layout& layout, uint32_t count, const batch_kernel_set& kernels,
                           const batch_chain& chain, const colour_cache& kept) {
  constexpr int chunk = chunk_pixels;
  constexpr int capacity = kept_unknown_pixels + chunk;
  // The unknown pixels' colours, compacted in place to the distinct ones when they are
  // computed; padded to whole batches (the lanes past them hold other colours, computed and
  // ignored). Their pixels, and for each the index of its result (from 1 on).
  alignas(64) uint32_t unknown[capacity] = {};
  uint32_t unknown_pixel[capacity];
  uint16_t result_of[capacity];
  alignas(64) uint32_t results[1 + capacity];
  uint16_t in_chunk[chunk];  // a chunk's unknown pixels, from its first
  static_assert(capacity <= UINT16_MAX);
  const uint32_t* words = kept.words();
  int pending = 0;
  const auto compute_pending = [&] {
    ptrdiff_t distinct = 0;
    uint32_t last_colour = UINT32_MAX;  // no packed triple has this value
    for (int k = 0; k < pending; ++k)
      collect_colour(unknown[k], unknown, distinct, last_colour, result_of[k]);
    kernels.run(chain, unknown, results + 1, static_cast<int>(distinct));
    kept.remember(unknown, results + 1, static_cast<int>(distinct));
    for (int k = 0; k < pending; ++k) layout.write(unknown_pixel[k], results[result_of[k]]);
    pending = 0;
  };
  uint32_t done = 0;
  while (done < count) {
    const int limit = count - done < uint32_t{chunk} ? static_cast<int>(count - done) : chunk;
    int read = limit;  // unless the layout reads fewer
    const int missing = layout.read(kernels, words, done, limit, unknown + pending, in_chunk, read);
    for (int k = 0; k < missing; ++k) unknown_pixel[pending + k] = done + in_chunk[k];
    pending += missing;
    done += static_cast<uint32_t>(read);
    if (pending >= kept_unknown_pixels) compute_pending();
    if (read < limit) break;
  }
  if (pending > 0) compute_pending();
  return done;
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

// With kept colours, the slot walk's blocks of pixels three slots apart run here first: returns
// how many of the `count` pixels ran while their slots named contiguous pixels (0 where the
// first ones do not). Without them nothing runs here.
inline uint32_t batch_slot_pixels(unsigned char* const* source, unsigned char* const* destination,
                                  uint32_t count, const batch_kernel_set& kernels,
                                  const batch_chain& chain, const colour_cache* kept) {
  if (!destination_not_ahead(source[0], destination[0], size_t{3} * count)) return 0;
  kept_slot_pixels pixels(source, destination);
  return batch_kept_chunks(pixels, count, kernels, chain, *kept);
}
template <class Memo>
uint32_t batch_slot_pixels(unsigned char* const* /*source*/, unsigned char* const* /*destination*/,
                           uint32_t /*count*/, const batch_kernel_set& /*kernels*/,
                           const batch_chain& /*chain*/, Memo* /*memo*/) {
  return 0;
}

}  // namespace colorphrase
