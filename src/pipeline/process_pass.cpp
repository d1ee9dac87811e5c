// SPDX-License-Identifier: Apache-2.0
// The pass: the walks over the host's pointer slots and over rows of interleaved pixels, and
// the one place that chooses how a call's pixels run.
#include "pipeline/process_pass.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pipeline/batched_pass.h"
// Its overloads take contiguous and planar pixels with kept colours.
#include "pipeline/kept_colour_pass.h"
#include "pipeline/pass_sizes.h"
#include "pipeline/prepared_pass.h"
#include "pipeline/sample_conversion.h"

namespace colorphrase {
namespace {

// Pixel k starts at slot k * pixel_step + (k / row_length) * row_skip.
class slot_walk {
 public:
  static constexpr bool reads_only_unwritten = false;
  using target = sample_targets;
  // The addressing is copied: byte stores would otherwise make every step reload it.
  explicit slot_walk(const pass_addressing& at)
      : source_(at.source),
        destination_(at.destination),
        pixel_step_(at.pixel_step),
        row_skip_(at.row_skip),
        row_length_(at.row_length),
        row_countdown_(at.row_length) {}
  pixel_samples next() {
    const pixel_samples p{{source_[slot_], source_[slot_ + 1], source_[slot_ + 2]},
                          {destination_[slot_], destination_[slot_ + 1], destination_[slot_ + 2]}};
    skip(1);
    return p;
  }
  // Passes over `n` pixels, at most left_in_row().
  void skip(uint32_t n) {
    slot_ += pixel_step_ * n;
    // With a row length of 0 the countdown wraps and never reaches 0 within one call.
    row_countdown_ -= n;
    if (row_countdown_ == 0) {
      slot_ += row_skip_;
      row_countdown_ = row_length_;
    }
  }
  // Pixels up to the end of the row (all of them when rows are unbounded).
  uint32_t left_in_row() const { return row_countdown_ == 0 ? UINT32_MAX : row_countdown_; }
  bool slots_three_apart() const { return pixel_step_ == 3; }
  unsigned char* const* source_slots() const { return source_ + slot_; }
  unsigned char* const* destination_slots() const { return destination_ + slot_; }

 private:
  unsigned char* const* source_;
  unsigned char* const* destination_;
  std::ptrdiff_t pixel_step_, row_skip_;
  uint32_t row_length_;
  std::ptrdiff_t slot_ = 0;
  uint32_t row_countdown_;
};

// Rows of `width` interleaved pixels, each row `stride` bytes after the last (before it for a
// negative stride), each pixel `pixel_bytes` after the last (3 for RGB, 4 for RGBA whose fourth
// byte is left alone).
struct row_layout {
  const uint8_t* source;
  std::ptrdiff_t source_stride;
  uint8_t* destination;
  std::ptrdiff_t destination_stride;
  uint32_t width;
  size_t pixel_bytes;
};

// The rows' pixels one after another. `independent`: no pixel reads what an earlier one
// writes, known from the layout alone.
template <bool independent>
class row_walk {
 public:
  static constexpr bool reads_only_unwritten = independent;
  using target = interleaved_target;
  explicit row_walk(const row_layout& rows) : rows_(rows) {}
  pixel_samples next() {
    const uint8_t* s = rows_.source + rows_.pixel_bytes * x_;
    uint8_t* d = rows_.destination + rows_.pixel_bytes * x_;
    if (++x_ == rows_.width) {
      x_ = 0;
      rows_.source += rows_.source_stride;
      rows_.destination += rows_.destination_stride;
    }
    return {{s, s + 1, s + 2}, {d, d + 1, d + 2}};
  }
  const row_layout& layout() const { return rows_; }

 private:
  row_layout rows_;
  uint32_t x_ = 0;
};

template <class Walk>
void process_one_pixel_at_a_time(Walk walk, uint32_t count, const pixel_chain& chain) {
  for (uint32_t k = 0; k < count; ++k) {
    const pixel_samples p = walk.next();
    float r = byte_to_channel(*p.source[0]);
    float g = byte_to_channel(*p.source[1]);
    float b = byte_to_channel(*p.source[2]);
    run_pixel_chain(chain, r, g, b);
    *p.destination[0] = channel_to_byte(r);
    *p.destination[1] = channel_to_byte(g);
    *p.destination[2] = channel_to_byte(b);
  }
}

// With no stage every byte converts to its own channel value and back to itself, so the pass
// is a copy through the pointers, pixel by pixel.
template <class Walk>
void copy_pixels(Walk walk, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) {
    const pixel_samples p = walk.next();
    const uint8_t r = *p.source[0], g = *p.source[1], b = *p.source[2];
    *p.destination[0] = r;
    *p.destination[1] = g;
    *p.destination[2] = b;
  }
}

// Rows of three-byte pixels that no pixel's write can reach are copied a row at a time, and not
// at all in place; other layouts pixel by pixel.
void copy_pixels(row_walk<true> walk, uint32_t count) {
  const row_layout& rows = walk.layout();
  if (rows.pixel_bytes != 3) {
    copy_pixels<row_walk<true>>(walk, count);
    return;
  }
  if (rows.source == rows.destination) return;  // in place with equal strides
  const size_t row_bytes = size_t{3} * rows.width;
  const auto row_stride = static_cast<std::ptrdiff_t>(row_bytes);
  if (rows.source_stride == row_stride && rows.destination_stride == row_stride) {
    std::memcpy(rows.destination, rows.source, row_bytes * (count / rows.width));
    return;
  }
  for (uint32_t y = 0; y < count / rows.width; ++y)
    std::memcpy(rows.destination + rows.destination_stride * y,
                rows.source + rows.source_stride * y, row_bytes);
}

// Whether `n` pixels (3 slots apart, within one row) name consecutive interleaved samples with
// the destination not ahead of the source: then no pixel reads what an earlier one writes, and
// they run as contiguous pixels without going through the slots one by one.
bool contiguous_in_slots(const slot_walk& walk, uint32_t n, const batch_kernel_set& kernels) {
  const size_t slots = size_t{3} * n;
  if (!kernels.slots_consecutive(walk.source_slots(), slots) ||
      !kernels.slots_consecutive(walk.destination_slots(), slots))
    return false;
  return destination_not_ahead(walk.source_slots()[0], walk.destination_slots()[0], slots);
}

// Whether `n` pixels (3 slots apart, within one row) name three planes, pixel k at sample k of
// each, and no pixel reads a sample that an earlier one writes: a write of pixel j to plane c
// lands on a read of pixel k > j from plane c' only when plane c's destination lies 1 to n - 1
// samples after plane c''s source.
bool planar_in_slots(const slot_walk& walk, uint32_t n, const batch_kernel_set& kernels) {
  if (!kernels.slots_in_planes(walk.source_slots(), n) ||
      !kernels.slots_in_planes(walk.destination_slots(), n))
    return false;
  for (int c = 0; c < 3; ++c)
    for (int read = 0; read < 3; ++read) {
      const uintptr_t d = address(walk.destination_slots()[c]);
      const uintptr_t s = address(walk.source_slots()[read]);
      if (d > s && d - s < n) return false;
    }
  return true;
}

// With no stage, a walk block whose slots name contiguous pixels with the destination not
// ahead of the source is copied at once: moving the bytes forward one pixel at a time gives
// what memmove gives. Other blocks are copied through their slots.
void copy_pixels(slot_walk walk, uint32_t count) {
  const batch_kernel_set& kernels = best_kernels();
  for (uint32_t done = 0; done < count;) {
    uint32_t n = count - done < walk_block_pixels ? count - done : walk_block_pixels;
    n = n < walk.left_in_row() ? n : walk.left_in_row();
    if (walk.slots_three_apart() && contiguous_in_slots(walk, n, kernels))
      std::memmove(walk.destination_slots()[0], walk.source_slots()[0], size_t{3} * n);
    else
      copy_pixels<slot_walk>(walk, n);
    walk.skip(n);
    done += n;
  }
}

// The slot walk in walk blocks, each within one row: a block whose slots name contiguous pixels,
// or pixels in three planes, runs as such.
template <class Memo>
void batch_pixels(slot_walk walk, uint32_t count, const prepared_pass& prepared, Memo* memo) {
  const batch_kernel_set& kernels = *prepared.kernels();
  for (uint32_t done = 0; done < count;) {
    uint32_t n = count - done < walk_block_pixels ? count - done : walk_block_pixels;
    n = n < walk.left_in_row() ? n : walk.left_in_row();
    // With kept colours, contiguous pixels are found in the same sweep as they are read.
    const uint32_t swept = walk.slots_three_apart()
                               ? batch_slot_pixels(walk.source_slots(), walk.destination_slots(), n,
                                                   kernels, prepared.batch(), memo)
                               : 0;
    if (swept > 0) {
      n = swept;
    } else if (walk.slots_three_apart() && contiguous_in_slots(walk, n, kernels)) {
      batch_contiguous_pixels(walk.source_slots()[0], walk.destination_slots()[0], n, kernels,
                              prepared.batch(), memo);
    } else if (walk.slots_three_apart() && planar_in_slots(walk, n, kernels)) {
      const unsigned char* const* s = walk.source_slots();
      unsigned char* const* d = walk.destination_slots();
      const uint8_t* const source[3] = {s[0], s[1], s[2]};
      uint8_t* const destination[3] = {d[0], d[1], d[2]};
      batch_planar_pixels(source, destination, n, kernels, prepared.batch(), memo);
    } else {
      batch_walked_pixels(walk, n, kernels, prepared.batch(), memo);
    }
    walk.skip(n);
    done += n;
  }
}

// Independent rows of three-byte pixels run as contiguous pixels, all at once when the rows
// follow each other without a gap.
template <bool independent, class Memo>
void batch_pixels(row_walk<independent> walk, uint32_t count, const prepared_pass& prepared,
                  Memo* memo) {
  const row_layout& rows = walk.layout();
  const batch_kernel_set& kernels = *prepared.kernels();
  if (!independent || rows.pixel_bytes != 3) {
    batch_walked_pixels(walk, count, kernels, prepared.batch(), memo);
    return;
  }
  const auto row_bytes = static_cast<std::ptrdiff_t>(size_t{3} * rows.width);
  if (rows.source_stride == row_bytes && rows.destination_stride == row_bytes) {
    batch_contiguous_pixels(rows.source, rows.destination, count, kernels, prepared.batch(), memo);
    return;
  }
  for (uint32_t y = 0; y < count / rows.width; ++y)
    batch_contiguous_pixels(rows.source + rows.source_stride * y,
                            rows.destination + rows.destination_stride * y, rows.width, kernels,
                            prepared.batch(), memo);
}

enum class pass_route { copy, one_pixel, batched };

// Whether a chain costs enough per colour for the memo to pay: two stages or more, each rule
// counted as one. A single stage or rule costs about what a lookup does (measured: up to 25 %
// slower with the memo on the photo page, no faster on the grain page).
bool worth_remembering(const pixel_chain& chain) {
  int stages = (chain.mimic != nullptr) + (chain.tone != nullptr);
  if (chain.rules != nullptr)
    for (const color_rule* rule = chain.rules->first_rule; rule != nullptr && stages < 2;
         rule = rule->next)
      ++stages;
  return stages >= 2;
}

// The one choice of how a call's pixels run: copied when no stage changes them, in batches
// when the instruction set's kernels can run the chain, otherwise one pixel at a time.
pass_route route_of(const prepared_pass& prepared) {
  const pixel_chain& chain = prepared.chain();
  if (chain.mimic == nullptr && chain.tone == nullptr && chain.rules == nullptr)
    return pass_route::copy;
  return prepared.kernels() != nullptr ? pass_route::batched : pass_route::one_pixel;
}

template <class Walk>
void process_walk(Walk walk, uint32_t count, const prepared_pass& prepared) {
  switch (route_of(prepared)) {
    case pass_route::copy:
      copy_pixels(walk, count);
      break;
    case pass_route::one_pixel:
      process_one_pixel_at_a_time(walk, count, prepared.chain());
      break;
    case pass_route::batched: {
      // Colours kept across calls pay on any call, however small: earlier calls filled them.
      const bool worth = worth_remembering(prepared.chain());
      if (prepared.kept_colours() != nullptr && worth) {
        batch_pixels(walk, count, prepared, prepared.kept_colours());
        break;
      }
      const call_memo memo(count >= memo_call_pixels && worth);
      batch_pixels(walk, count, prepared, memo.get());
      break;
    }
  }
}

// The bytes `row_count` rows span, from the lowest address to one past the highest.
struct byte_range {
  uintptr_t low, high;
};

byte_range rows_span(const void* first_row, std::ptrdiff_t stride, uint32_t row_count,
                     size_t row_bytes) {
  const uintptr_t first = address(first_row);
  // Modular arithmetic on addresses: a negative stride steps down.
  const uintptr_t last = first + static_cast<uintptr_t>(stride) * (row_count - 1);
  return stride >= 0 ? byte_range{first, last + row_bytes} : byte_range{last, first + row_bytes};
}

// In place with equal strides, or into memory the source does not touch: the pixels can be
// read ahead of any write.
bool rows_independent(const row_layout& rows, uint32_t row_count) {
  if (rows.source == rows.destination && rows.source_stride == rows.destination_stride) return true;
  const size_t row_bytes = rows.pixel_bytes * rows.width;
  const byte_range s = rows_span(rows.source, rows.source_stride, row_count, row_bytes);
  const byte_range d = rows_span(rows.destination, rows.destination_stride, row_count, row_bytes);
  return s.high <= d.low || d.high <= s.low;
}

// Rows whose pixel count fits in 32 bits.
void process_row_span(const row_layout& rows, uint32_t row_count, const prepared_pass& prepared) {
  const uint32_t count = rows.width * row_count;
  if (rows_independent(rows, row_count))
    process_walk(row_walk<true>(rows), count, prepared);
  else
    process_walk(row_walk<false>(rows), count, prepared);
}

}  // namespace

void run_pass(const pass_addressing& at, const prepared_pass& prepared) {
  // Without slot arrays no sample can be named: nothing is read or written.
  if (at.source == nullptr || at.destination == nullptr) return;
  process_walk(slot_walk(at), at.pixel_count, prepared);
}

void run_rows(const uint8_t* source, size_t source_stride, uint8_t* destination,
              size_t destination_stride, uint32_t width, uint32_t height,
              const prepared_pass& prepared) {
  if (width == 0 || height == 0 || source == nullptr || destination == nullptr) return;
  // Strides are signed: (size_t)-n steps back n bytes a row, for rows stored bottom-up.
  const auto s_stride = static_cast<std::ptrdiff_t>(source_stride);
  const auto d_stride = static_cast<std::ptrdiff_t>(destination_stride);
  const uint32_t rows_per_span = call_span_pixels / width;
  // y only ever grows by the rows left, so it ends at height and never wraps past it.
  for (uint32_t y = 0; y < height;) {
    const uint32_t rows = height - y < rows_per_span ? height - y : rows_per_span;
    process_row_span(
        {source + s_stride * y, s_stride, destination + d_stride * y, d_stride, width, 3}, rows,
        prepared);
    y += rows;
  }
}

void process_interleaved(const prepared_pass& prepared, const uint8_t* source, uint8_t* destination,
                         size_t count, size_t pixel_bytes) noexcept {
  for (size_t done = 0; done < count; done += call_span_pixels) {
    const uint32_t n =
        static_cast<uint32_t>(count - done < call_span_pixels ? count - done : call_span_pixels);
    process_row_span(
        {source + done * pixel_bytes, 0, destination + done * pixel_bytes, 0, n, pixel_bytes}, 1,
        prepared);
  }
}

}  // namespace colorphrase
