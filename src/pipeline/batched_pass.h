// SPDX-License-Identifier: Apache-2.0
// The pass over batches. Pixels are taken in chunks: their colours are read, runs of a repeated
// colour are computed once (within one call the chain is a pure function of the input colour),
// the distinct colours go through the chosen instruction set's kernel in batches of batch_colours,
// and the results are written back in pixel order. Pixels come either from a walk over their
// sample addresses, with a chunk ended wherever a pixel could read an earlier pixel's write, or
// as consecutive three-byte pixels or three planes that cannot, read and written by the
// instruction set's layout kernels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pipeline/batch_kernels.h"
#include "pipeline/chunk_collection.h"
#include "pipeline/colour_memo.h"
#include "pipeline/pass_sizes.h"
#include "pipeline/sample_conversion.h"

namespace colorphrase {

// The six samples of one pixel.
struct pixel_samples {
  const uint8_t* source[3];
  uint8_t* destination[3];
};

inline uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Whether `bytes` consecutive bytes from `source` can be read and as many from `destination`
// written a block at a time, each block read before it is written, with no read meeting an
// earlier write: the destination is not ahead of the source, or begins past its bytes.
inline bool destination_not_ahead(const void* source, const void* destination, size_t bytes) {
  const uintptr_t s = address(source), d = address(destination);
  return d <= s || d - s >= bytes;
}

// Whether a pixel may read a sample that an earlier pixel of the chunk writes; such a pixel must
// see that write, so the chunk ends before it. Reads outside the span of the chunk's writes are
// safe, which holds for separate buffers and for layouts that walk forward in place.
class write_span {
 public:
  bool may_be_read_by(const pixel_samples& p) const {
    uintptr_t lowest = address(p.source[0]), highest = lowest;
    for (int c = 1; c < 3; ++c) {
      const uintptr_t a = address(p.source[c]);
      lowest = a < lowest ? a : lowest;
      highest = a > highest ? a : highest;
    }
    return !(highest < lowest_ || lowest > highest_);
  }
  void add(const pixel_samples& p) {
    for (int c = 0; c < 3; ++c) {
      const uintptr_t a = address(p.destination[c]);
      lowest_ = a < lowest_ ? a : lowest_;
      highest_ = a > highest_ ? a : highest_;
    }
  }

 private:
  uintptr_t lowest_ = UINTPTR_MAX, highest_ = 0;
};

// Where a pixel's results go: its three destination samples.
struct sample_targets {
  uint8_t* sample[3];
  static sample_targets of(const pixel_samples& p) {
    return {{p.destination[0], p.destination[1], p.destination[2]}};
  }
  void write(uint32_t packed) const { write_packed(sample[0], sample[1], sample[2], packed); }
};

// Where an interleaved pixel's results go: three consecutive bytes.
struct interleaved_target {
  uint8_t* first;
  static interleaved_target of(const pixel_samples& p) { return {p.destination[0]}; }
  void write(uint32_t packed) const { write_packed(first, first + 1, first + 2, packed); }
};

// Pixels from a Walk: an object whose next() gives each pixel's samples in pass order, with
// Walk::target saying how the results are written. A walk whose layout is known to need no
// write_span (Walk::reads_only_unwritten) skips the check.
template <class Walk>
class walked_pixels {
 public:
  static constexpr int chunk = sizeof(typename Walk::target) > sizeof(void*)
                                   ? chunk_pixels_wide_targets
                                   : chunk_pixels;

  explicit walked_pixels(Walk walk) : walk_(walk) {}

  int collect(int limit, uint32_t* colours, uint16_t* result_of, int& distinct_count,
              uint32_t& last_colour) {
    ptrdiff_t distinct = distinct_count;
    int pixels = 0;
    write_span written;
    pixel_samples p = have_pending_ ? pending_ : walk_.next();
    have_pending_ = false;
    for (;;) {
      if (!Walk::reads_only_unwritten) written.add(p);
      collect_colour(pack_samples(*p.source[0], *p.source[1], *p.source[2]), colours, distinct,
                     last_colour, result_of[pixels]);
      destinations_[pixels] = Walk::target::of(p);
      if (++pixels == limit) break;
      p = walk_.next();
      if (!Walk::reads_only_unwritten && written.may_be_read_by(p)) {
        pending_ = p;
        have_pending_ = true;
        break;
      }
    }
    distinct_count = static_cast<int>(distinct);
    return pixels;
  }

  void write(const uint32_t* results, const uint16_t* result_of, int pixels) const {
    for (int i = 0; i < pixels; ++i) destinations_[i].write(results[result_of[i]]);
  }

 private:
  Walk walk_;
  bool have_pending_ = false;
  pixel_samples pending_{};
  typename Walk::target destinations_[chunk];
};

// Consecutive pixels of three bytes each, where no pixel reads what an earlier one writes (in
// place, into separate memory, or with the destination behind the source): collected and
// written by the instruction set's layout kernels, which touch only the pixels' own bytes.
class interleaved_pixels {
 public:
  static constexpr int chunk = chunk_pixels;

  interleaved_pixels(const uint8_t* source, uint8_t* destination, const layout_kernels& kernels)
      : source_(source), destination_(destination), kernels_(kernels) {}

  int collect(int limit, uint32_t* colours, uint16_t* result_of, int& distinct_count,
              uint32_t& last_colour) {
    distinct_count = kernels_.collect_interleaved(source_, limit, colours, result_of,
                                                  distinct_count, last_colour);
    source_ += size_t{3} * limit;
    return limit;
  }

  void write(const uint32_t* results, const uint16_t* result_of, int pixels) {
    kernels_.write_interleaved(destination_, results, result_of, pixels);
    destination_ += size_t{3} * pixels;
  }

 private:
  const uint8_t* source_;
  uint8_t* destination_;
  const layout_kernels& kernels_;
};

// Pixels in three planes, pixel k at sample k of each, where no pixel reads what an earlier one
// writes: read and written by plane, without going through the slots.
class planar_pixels {
 public:
  static constexpr int chunk = chunk_pixels;

  planar_pixels(const uint8_t* const source[3], uint8_t* const destination[3],
                const layout_kernels& kernels)
      : source_{source[0], source[1], source[2]},
        destination_{destination[0], destination[1], destination[2]},
        kernels_(kernels) {}

  int collect(int limit, uint32_t* colours, uint16_t* result_of, int& distinct_count,
              uint32_t& last_colour) {
    distinct_count =
        kernels_.collect_planar(source_, limit, colours, result_of, distinct_count, last_colour);
    for (const uint8_t*& plane : source_) plane += limit;
    return limit;
  }

  void write(const uint32_t* results, const uint16_t* result_of, int pixels) {
    kernels_.write_planar(destination_, results, result_of, pixels);
    for (uint8_t*& plane : destination_) plane += pixels;
  }

 private:
  const uint8_t* source_[3];
  uint8_t* destination_[3];
  const layout_kernels& kernels_;
};

// The chunk loop shared by every layout. Layout::collect gathers up to `limit` pixels: their
// colours, compacted to the distinct ones, and for each pixel the index of its result;
// Layout::write writes the results in pixel order. With a memo (a call's colour_memo or an
// adjustment's colour_cache), only the distinct colours it does not know go through the kernel.
template <class Layout, class Memo>
void batch_in_chunks(Layout& layout, uint32_t count, const batch_kernel_set& kernels,
                     const batch_chain& chain, Memo* memo) {
  constexpr int chunk = Layout::chunk;
  // Distinct colours of a chunk, packed, padded to whole batches, with room for a whole vector
  // stored after them; the lanes past them hold other colours, computed and ignored.
  alignas(64) uint32_t colours[chunk + widest_batch_colours] = {};
  // Their results from index 1 on; index 0 carries the last result of the chunk before, for a
  // run that goes on across the boundary. A whole vector may be read from the highest index.
  alignas(64) uint32_t results[1 + chunk + widest_batch_colours] = {};
  uint16_t result_of[chunk];
  static_assert(chunk <= UINT16_MAX);
  // The colours the memo does not know, padded like `colours`, and their computed results.
  alignas(64) uint32_t unknown[chunk] = {};
  alignas(64) uint32_t computed[chunk];
  uint16_t unknown_at[chunk];

  uint32_t last_colour = UINT32_MAX;  // no packed triple has this value, so nothing is carried yet
  for (uint32_t done = 0; done < count;) {
    const int limit = count - done < uint32_t{chunk} ? static_cast<int>(count - done) : chunk;
    int distinct = 0;
    const int pixels = layout.collect(limit, colours, result_of, distinct, last_colour);
    if (memo != nullptr && memo->in_use()) {
      const int missing =
          memo->look_up(kernels, colours, distinct, results + 1, unknown, unknown_at);
      if (missing > 0) {
        kernels.run(chain, unknown, computed, missing);
        memo->remember(kernels, unknown, unknown_at, computed, missing, results + 1);
      }
    } else if (distinct > 0) {
      kernels.run(chain, colours, results + 1, distinct);
    }
    layout.write(results, result_of, pixels);
    results[0] = results[distinct];
    done += static_cast<uint32_t>(pixels);
  }
}

template <class Walk, class Memo>
void batch_walked_pixels(Walk walk, uint32_t count, const batch_kernel_set& kernels,
                         const batch_chain& chain, Memo* memo) {
  walked_pixels<Walk> pixels(walk);
  batch_in_chunks(pixels, count, kernels, chain, memo);
}

template <class Memo>
void batch_planar_pixels(const uint8_t* const source[3], uint8_t* const destination[3],
                         uint32_t count, const batch_kernel_set& kernels, const batch_chain& chain,
                         Memo* memo) {
  planar_pixels pixels(source, destination, kernels.layouts);
  batch_in_chunks(pixels, count, kernels, chain, memo);
}

template <class Memo>
void batch_contiguous_pixels(const uint8_t* source, uint8_t* destination, uint32_t count,
                             const batch_kernel_set& kernels, const batch_chain& chain,
                             Memo* memo) {
  interleaved_pixels pixels(source, destination, kernels.layouts);
  batch_in_chunks(pixels, count, kernels, chain, memo);
}

}  // namespace colorphrase
