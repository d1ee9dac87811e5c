// The pass over batches. Pixels are taken in chunks: their colours are read, runs of a repeated
// colour are computed once (within one call the chain is a pure function of the input colour),
// the distinct colours go through the chosen instruction set's kernel in batches of lane_count,
// and the results are written back in pixel order.
#pragma once

#include <cstdint>

#include "pipeline/batch_kernels.h"
#include "pipeline/sample_conversion.h"

namespace colorphrase {

// The six samples of one pixel.
struct pixel_samples {
  const uint8_t* source[3];
  uint8_t* destination[3];
};

inline uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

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
  void write(uint32_t packed) const {
    *sample[0] = static_cast<uint8_t>(packed);
    *sample[1] = static_cast<uint8_t>(packed >> 8);
    *sample[2] = static_cast<uint8_t>(packed >> 16);
  }
};

// Where an interleaved pixel's results go: three consecutive bytes.
struct interleaved_target {
  uint8_t* first;
  static interleaved_target of(const pixel_samples& p) { return {p.destination[0]}; }
  void write(uint32_t packed) const {
    first[0] = static_cast<uint8_t>(packed);
    first[1] = static_cast<uint8_t>(packed >> 8);
    first[2] = static_cast<uint8_t>(packed >> 16);
  }
};

// Walk: an object whose next() gives each pixel's samples in pass order, with Walk::target
// saying how the results are written. A walk whose layout is known to need no write_span
// (Walk::reads_only_unwritten) skips the check.
template <class Walk>
void run_batched(Walk walk, uint32_t count, const batch_kernel_set& kernels,
                 const batch_chain& chain) {
  // Long enough that the batches of distinct colours are nearly always full and the cost of a
  // chunk is spread thin; short enough that a chunk's buffers (under 20 KB) stay in the
  // first-level cache and on a small thread stack.
  constexpr int chunk = (sizeof(typename Walk::target) > sizeof(void*) ? 64 : 128) * lane_count;
  // Distinct colours of a chunk, packed, padded to whole batches; the lanes past them hold
  // earlier colours, computed and ignored.
  alignas(64) uint32_t colours[chunk] = {};
  // Their results from index 1 on; index 0 carries the last result of the chunk before, for a
  // run that goes on across the boundary.
  alignas(64) uint32_t results[1 + chunk];
  typename Walk::target destinations[chunk];
  uint16_t result_of[chunk];
  static_assert(chunk <= UINT16_MAX);

  uint32_t last_colour = UINT32_MAX;  // no packed triple has this value, so nothing is carried yet
  results[0] = 0;
  bool have_pending = false;
  pixel_samples pending{};
  for (uint32_t done = 0; done < count;) {
    const int limit = count - done < uint32_t{chunk} ? static_cast<int>(count - done) : chunk;
    int pixels = 0, distinct = 0;
    write_span written;
    pixel_samples p = have_pending ? pending : walk.next();
    have_pending = false;
    for (;;) {
      if (!Walk::reads_only_unwritten) written.add(p);
      const uint32_t colour = pack_samples(*p.source[0], *p.source[1], *p.source[2]);
      // Stored whether or not the colour is new, without a branch: a repeat's copy is
      // overwritten by the next new colour.
      colours[distinct] = colour;
      distinct += colour != last_colour;
      last_colour = colour;
      result_of[pixels] = static_cast<uint16_t>(distinct);
      destinations[pixels] = Walk::target::of(p);
      if (++pixels == limit) break;
      p = walk.next();
      if (!Walk::reads_only_unwritten && written.may_be_read_by(p)) {
        pending = p;
        have_pending = true;
        break;
      }
    }

    if (distinct > 0) kernels.run(chain, colours, results + 1, distinct);
    for (int i = 0; i < pixels; ++i) destinations[i].write(results[result_of[i]]);
    results[0] = results[distinct];
    done += static_cast<uint32_t>(pixels);
  }
}

}  // namespace colorphrase
