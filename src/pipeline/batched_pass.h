// The pass over batches. Pixels are taken in chunks: their colours are read, runs of a repeated
// colour are computed once (within one call the chain is a pure function of the input colour),
// the distinct colours go through the chosen instruction set's kernel in batches of lane_count,
// and the results are written back in pixel order.
#pragma once

#include <cstdint>

#include "pipeline/batch_kernels.h"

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
  void write(uint8_t r, uint8_t g, uint8_t b) const {
    *sample[0] = r;
    *sample[1] = g;
    *sample[2] = b;
  }
};

// Where an interleaved pixel's results go: three consecutive bytes.
struct interleaved_target {
  uint8_t* first;
  static interleaved_target of(const pixel_samples& p) { return {p.destination[0]}; }
  void write(uint8_t r, uint8_t g, uint8_t b) const {
    first[0] = r;
    first[1] = g;
    first[2] = b;
  }
};

// Walk: an object whose next() gives each pixel's samples in pass order, with Walk::target
// saying how the results are written. A walk whose layout is known to need no write_span
// (Walk::reads_only_unwritten) skips the check.
template <class Walk>
void run_batched(Walk walk, uint32_t count, const batch_kernel_set& kernels,
                 const batch_chain& chain) {
  constexpr int chunk = 16 * lane_count;
  // Distinct colours of a chunk as planes, padded to whole batches; unused lanes stay zero.
  // Behind them, the result carried over from the last chunk.
  constexpr int carried = chunk;
  constexpr int long_run = 2 * lane_count;
  alignas(64) uint8_t in[3][chunk] = {};
  alignas(64) uint8_t out[3][chunk + 1];
  typename Walk::target destinations[chunk];
  uint8_t result_of[chunk];
  static_assert(chunk <= 255);

  uint32_t last_colour = UINT32_MAX;  // no byte triple has this value, so nothing is carried yet
  out[0][carried] = out[1][carried] = out[2][carried] = 0;
  bool have_pending = false;
  pixel_samples pending{};
  for (uint32_t done = 0; done < count;) {
    int pixels = 0, distinct = 0, last_result = carried, run = 0;
    write_span written;
    while (pixels < chunk && done + pixels < count) {
      const pixel_samples p = have_pending ? pending : walk.next();
      have_pending = false;
      if (!Walk::reads_only_unwritten && pixels > 0 && written.may_be_read_by(p)) {
        pending = p;
        have_pending = true;
        break;
      }
      const uint8_t r = *p.source[0], g = *p.source[1], b = *p.source[2];
      const uint32_t colour = (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
      if (colour == last_colour) {
        // With nothing waiting, a repeat of the carried colour is written at once.
        if (pixels == 0) {
          Walk::target::of(p).write(out[0][carried], out[1][carried], out[2][carried]);
          ++done;
          continue;
        }
        ++run;
      } else {
        in[0][distinct] = r;
        in[1][distinct] = g;
        in[2][distinct] = b;
        last_result = distinct++;
        last_colour = colour;
        run = 0;
      }
      result_of[pixels] = static_cast<uint8_t>(last_result);
      destinations[pixels] = Walk::target::of(p);
      if (!Walk::reads_only_unwritten) written.add(p);
      ++pixels;
      // A long run ends the chunk early, so that the rest of it is written at once.
      if (run == long_run) break;
    }

    if (distinct > 0) kernels.run(chain, in[0], in[1], in[2], out[0], out[1], out[2], distinct);
    for (int i = 0; i < pixels; ++i) {
      const int k = result_of[i];
      destinations[i].write(out[0][k], out[1][k], out[2][k]);
    }
    for (int c = 0; c < 3; ++c) out[c][carried] = out[c][last_result];
    done += static_cast<uint32_t>(pixels);
  }
}

}  // namespace colorphrase
