// SPDX-License-Identifier: Apache-2.0
// The pass over batches. Pixels are taken in chunks: their colours are read, runs of a repeated
// colour are computed once (within one call the chain is a pure function of the input colour),
// the distinct colours go through the chosen instruction set's kernel in batches of batch_colours,
// and the results are written back in pixel order. Pixels come either from a walk over their
// sample addresses, with a chunk ended wherever a pixel could read an earlier pixel's write, or
// as consecutive three-byte pixels that cannot, read and written a word at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pipeline/batch_kernels.h"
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

// A packed result (red in the low byte) into three samples.
inline void write_packed(uint8_t* r, uint8_t* g, uint8_t* b, uint32_t packed) {
  *r = static_cast<uint8_t>(packed);
  *g = static_cast<uint8_t>(packed >> 8);
  *b = static_cast<uint8_t>(packed >> 16);
}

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

// One pixel's colour into a chunk's collection: stored whether or not it is new, without a
// branch (a repeat's copy is overwritten by the next new colour); the pixel takes the index of
// the latest distinct colour's result. Returns whether the colour repeats the last one.
inline bool collect_colour(uint32_t colour, uint32_t* colours, ptrdiff_t& distinct,
                           uint32_t& last_colour, uint16_t& result_index) {
  colours[distinct] = colour;
  const bool repeat = colour == last_colour;
  distinct += !repeat;
  last_colour = colour;
  result_index = static_cast<uint16_t>(distinct);
  return repeat;
}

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
// place, into separate memory, or with the destination behind the source). A pixel is read
// and written as a word where the byte after it is the next pixel's: that byte is read before
// the chunk writes anything, and written again by the next pixel's word.
class interleaved_pixels {
 public:
  static constexpr int chunk = chunk_pixels;

  interleaved_pixels(const uint8_t* source, uint8_t* destination, uint32_t count)
      : source_(source), source_end_(source + size_t{3} * count), destination_(destination) {}

  int collect(int limit, uint32_t* colours, uint16_t* result_of, int& distinct_count,
              uint32_t& last_colour) {
    // Indexed in the address width, so that no step widens the count.
    ptrdiff_t distinct = distinct_count;
    constexpr size_t repeat_block_bytes = size_t{3} * repeat_block_pixels;
    const uint8_t* s = source_;
    // The last pixel of all is read by bytes: nothing may be read past it.
    const int by_words = s + size_t{3} * limit < source_end_ ? limit : limit - 1;
    int i = 0;
    bool in_long_run = false;
    while (i + repeat_block_pixels <= by_words) {
      // After a whole block of repeats, a block whose every pixel equals the one before it
      // (which belongs to this chunk and so is still unwritten) repeats the run once more.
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
    for (; i < limit; ++i, s += 3)
      collect_colour(pack_samples(s[0], s[1], s[2]), colours, distinct, last_colour, result_of[i]);
    source_ = s;
    distinct_count = static_cast<int>(distinct);
    return limit;
  }

  void write(const uint32_t* results, const uint16_t* result_of, int pixels) {
    uint8_t* d = destination_;
    // The chunk's last pixel is written by bytes: the byte after it belongs to a pixel not yet
    // read.
#pragma GCC unroll 4
    for (int i = 0; i < pixels - 1; ++i, d += 3) write_word(d, results[result_of[i]]);
    interleaved_target{d}.write(results[result_of[pixels - 1]]);
    destination_ = d + 3;
  }

 private:
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "words hold red in the low byte");
  static uint32_t read_word(const uint8_t* p) {
    uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  }
  static void write_word(uint8_t* p, uint32_t word) { std::memcpy(p, &word, sizeof word); }

  const uint8_t* source_;
  const uint8_t* source_end_;
  uint8_t* destination_;
};

// Pixels in three planes, pixel k at sample k of each, where no pixel reads what an earlier one
// writes: read and written by plane, without going through the slots.
class planar_pixels {
 public:
  static constexpr int chunk = chunk_pixels;

  planar_pixels(const uint8_t* const source[3], uint8_t* const destination[3])
      : source_{source[0], source[1], source[2]},
        destination_{destination[0], destination[1], destination[2]} {}

  int collect(int limit, uint32_t* colours, uint16_t* result_of, int& distinct_count,
              uint32_t& last_colour) {
    ptrdiff_t distinct = distinct_count;
    const uint8_t *r = source_[0], *g = source_[1], *b = source_[2];
    for (int i = 0; i < limit; ++i)
      collect_colour(pack_samples(r[i], g[i], b[i]), colours, distinct, last_colour, result_of[i]);
    for (const uint8_t*& plane : source_) plane += limit;
    distinct_count = static_cast<int>(distinct);
    return limit;
  }

  void write(const uint32_t* results, const uint16_t* result_of, int pixels) {
    uint8_t *r = destination_[0], *g = destination_[1], *b = destination_[2];
    for (int i = 0; i < pixels; ++i) write_packed(r + i, g + i, b + i, results[result_of[i]]);
    for (uint8_t*& plane : destination_) plane += pixels;
  }

 private:
  const uint8_t* source_[3];
  uint8_t* destination_[3];
};

// The chunk loop shared by every layout. Layout::collect gathers up to `limit` pixels: their
// colours, compacted to the distinct ones, and for each pixel the index of its result;
// Layout::write writes the results in pixel order. With a memo (a call's colour_memo or an
// adjustment's colour_cache), only the distinct colours it does not know go through the kernel.
template <class Layout, class Memo>
void batch_in_chunks(Layout& layout, uint32_t count, const batch_kernel_set& kernels,
                     const batch_chain& chain, Memo* memo) {
  constexpr int chunk = Layout::chunk;
  // Distinct colours of a chunk, packed, padded to whole batches; the lanes past them hold
  // earlier colours, computed and ignored.
  alignas(64) uint32_t colours[chunk] = {};
  // Their results from index 1 on; index 0 carries the last result of the chunk before, for a
  // run that goes on across the boundary.
  alignas(64) uint32_t results[1 + chunk];
  uint16_t result_of[chunk];
  static_assert(chunk <= UINT16_MAX);
  // The colours the memo does not know, padded like `colours`, and their computed results.
  alignas(64) uint32_t unknown[chunk] = {};
  alignas(64) uint32_t computed[chunk];
  uint16_t unknown_at[chunk];

  uint32_t last_colour = UINT32_MAX;  // no packed triple has this value, so nothing is carried yet
  results[0] = 0;
  for (uint32_t done = 0; done < count;) {
    const int limit = count - done < uint32_t{chunk} ? static_cast<int>(count - done) : chunk;
    int distinct = 0;
    const int pixels = layout.collect(limit, colours, result_of, distinct, last_colour);
    if (memo != nullptr && memo->in_use()) {
      const int missing =
          memo->look_up(kernels, colours, distinct, results + 1, unknown, unknown_at);
      if (missing > 0) {
        kernels.run(chain, unknown, computed, missing);
        memo->remember(unknown, unknown_at, computed, missing, results + 1);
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
  planar_pixels pixels(source, destination);
  batch_in_chunks(pixels, count, kernels, chain, memo);
}

template <class Memo>
void batch_contiguous_pixels(const uint8_t* source, uint8_t* destination, uint32_t count,
                             const batch_kernel_set& kernels, const batch_chain& chain,
                             Memo* memo) {
  interleaved_pixels pixels(source, destination, count);
  batch_in_chunks(pixels, count, kernels, chain, memo);
}

}  // namespace colorphrase
