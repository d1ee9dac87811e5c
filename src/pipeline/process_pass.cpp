// The exported entries: the walk over the host's pixel pointers, and over contiguous rows.
#include <cstddef>
#include <cstdint>

#include "colorphrase/colorphrase.h"
#include "pipeline/batched_pass.h"
#include "pipeline/prepared_pass.h"
#include "pipeline/process_pass.h"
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
    slot_ += static_cast<std::ptrdiff_t>(pixel_step_) * n;
    // With a row length of 0 the countdown wraps and never reaches 0 within one call.
    row_countdown_ -= n;
    if (row_countdown_ == 0) {
      slot_ += row_skip_;
      row_countdown_ = row_length_;
    }
  }
  // Pixels up to the end of the row (all of them when rows are unbounded).
  uint32_t left_in_row() const { return row_countdown_ == 0 ? UINT32_MAX : row_countdown_; }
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

// Rows of interleaved pixels, each row `stride` bytes after the last, each pixel
// `pixel_bytes` after the last (3 for RGB, 4 for RGBA whose fourth byte is left alone).
// `independent`: no pixel reads what an earlier one writes, known from the layout alone.
template <bool independent>
class row_walk {
 public:
  static constexpr bool reads_only_unwritten = independent;
  using target = interleaved_target;
  row_walk(const uint8_t* source, size_t source_stride, uint8_t* destination,
           size_t destination_stride, uint32_t width, size_t pixel_bytes = 3)
      : source_(source),
        destination_(destination),
        source_stride_(source_stride),
        destination_stride_(destination_stride),
        pixel_bytes_(pixel_bytes),
        width_(width) {}
  pixel_samples next() {
    const uint8_t* s = source_ + pixel_bytes_ * x_;
    uint8_t* d = destination_ + pixel_bytes_ * x_;
    if (++x_ == width_) {
      x_ = 0;
      source_ += source_stride_;
      destination_ += destination_stride_;
    }
    return {{s, s + 1, s + 2}, {d, d + 1, d + 2}};
  }

 private:
  const uint8_t* source_;
  uint8_t* destination_;
  size_t source_stride_, destination_stride_, pixel_bytes_;
  uint32_t width_, x_ = 0;
};

template <class Walk>
void run_one_pixel_at_a_time(Walk walk, uint32_t count, const pixel_chain& chain) {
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

bool has_stages(const pixel_chain& chain) {
  return chain.mimic != nullptr || chain.tone != nullptr || chain.rules != nullptr;
}

template <class Walk>
void run_prepared(Walk walk, uint32_t count, const prepared_pass& prepared) {
  if (!has_stages(prepared.chain()))
    copy_pixels(walk, count);
  else if (prepared.kernels() != nullptr)
    run_walk_batched(walk, count, *prepared.kernels(), prepared.batch());
  else
    run_one_pixel_at_a_time(walk, count, prepared.chain());
}

// In place with equal strides, or into memory the source does not touch: the pixels can be
// read ahead of any write.
bool rows_independent(const uint8_t* source, size_t source_stride, const uint8_t* destination,
                      size_t destination_stride, uint32_t width, uint32_t rows,
                      size_t pixel_bytes) {
  if (source == destination && source_stride == destination_stride) return true;
  const size_t row_bytes = pixel_bytes * width;
  const uintptr_t s = address(source), d = address(destination);
  const uintptr_t s_end = s + (rows - 1) * source_stride + row_bytes;
  const uintptr_t d_end = d + (rows - 1) * destination_stride + row_bytes;
  return s_end <= d || d_end <= s;
}

void run_rows_of(const uint8_t* source, size_t source_stride, uint8_t* destination,
                 size_t destination_stride, uint32_t width, uint32_t rows, size_t pixel_bytes,
                 const prepared_pass& prepared) {
  const uint32_t count = width * rows;
  const bool independent = rows_independent(source, source_stride, destination, destination_stride,
                                            width, rows, pixel_bytes);
  if (independent && pixel_bytes == 3 && has_stages(prepared.chain()) &&
      prepared.kernels() != nullptr) {
    const batch_kernel_set& kernels = *prepared.kernels();
    const size_t row_bytes = size_t{3} * width;
    if (source_stride == row_bytes && destination_stride == row_bytes) {
      run_interleaved_batched(source, destination, count, kernels, prepared.batch());
    } else {
      for (uint32_t y = 0; y < rows; ++y)
        run_interleaved_batched(source + y * source_stride, destination + y * destination_stride,
                                width, kernels, prepared.batch());
    }
  } else if (independent) {
    run_prepared(
        row_walk<true>(source, source_stride, destination, destination_stride, width, pixel_bytes),
        count, prepared);
  } else {
    run_prepared(
        row_walk<false>(source, source_stride, destination, destination_stride, width, pixel_bytes),
        count, prepared);
  }
}

// Whether `n` pixels (3 slots apart, within one row) name consecutive interleaved samples with
// the destination not ahead of the source: then no pixel reads what an earlier one writes, and
// they run as contiguous pixels without going through the slots one by one.
bool interleaved_in_slots(const slot_walk& walk, uint32_t n, const batch_kernel_set& kernels) {
  const size_t slots = size_t{3} * n;
  if (!kernels.slots_consecutive(walk.source_slots(), slots) ||
      !kernels.slots_consecutive(walk.destination_slots(), slots))
    return false;
  const uintptr_t s = address(walk.source_slots()[0]), d = address(walk.destination_slots()[0]);
  return d <= s || d - s >= slots;
}

void run_slots_batched(const pass_addressing& at, const prepared_pass& prepared) {
  const batch_kernel_set& kernels = *prepared.kernels();
  constexpr uint32_t block = 4096;
  slot_walk walk(at);
  for (uint32_t done = 0; done < at.pixel_count;) {
    uint32_t n = at.pixel_count - done < block ? at.pixel_count - done : block;
    n = n < walk.left_in_row() ? n : walk.left_in_row();
    if (at.pixel_step == 3 && interleaved_in_slots(walk, n, kernels))
      run_interleaved_batched(walk.source_slots()[0], walk.destination_slots()[0], n, kernels,
                              prepared.batch());
    else
      run_walk_batched(walk, n, kernels, prepared.batch());
    walk.skip(n);
    done += n;
  }
}

}  // namespace

void run_pass(const pass_addressing& at, const prepared_pass& prepared) {
  const pixel_chain& chain = prepared.chain();
  if (!has_stages(chain))
    copy_pixels(slot_walk(at), at.pixel_count);
  else if (prepared.kernels() != nullptr)
    run_slots_batched(at, prepared);
  else
    run_one_pixel_at_a_time(slot_walk(at), at.pixel_count, chain);
}

void run_rows(const uint8_t* source, size_t source_stride, uint8_t* destination,
              size_t destination_stride, uint32_t width, uint32_t height,
              const prepared_pass& prepared) {
  if (width == 0 || height == 0) return;
  // One walk per block of rows keeps the pixel count within 32 bits.
  const uint32_t rows_per_block = static_cast<uint32_t>(UINT32_MAX / width);
  for (uint32_t y = 0; y < height; y += rows_per_block) {
    const uint32_t rows = height - y < rows_per_block ? height - y : rows_per_block;
    run_rows_of(source + y * source_stride, source_stride, destination + y * destination_stride,
                destination_stride, width, rows, 3, prepared);
  }
}

void process_interleaved(const prepared_pass& prepared, const uint8_t* source, uint8_t* destination,
                         size_t count, size_t pixel_bytes) noexcept {
  // One row per block of at most 2^31 pixels keeps every count within 32 bits.
  constexpr size_t block = size_t{1} << 31;
  for (size_t done = 0; done < count; done += block) {
    const uint32_t n = static_cast<uint32_t>(count - done < block ? count - done : block);
    run_rows_of(source + done * pixel_bytes, 0, destination + done * pixel_bytes, 0, n, 1,
                pixel_bytes, prepared);
  }
}

}  // namespace colorphrase

extern "C" {

COLORPHRASE_EXPORT void process_mimic_data(unsigned char** source, unsigned char** destination,
                                           int32_t pixel_step, uint32_t pixel_count,
                                           uint32_t row_length, int32_t row_skip,
                                           const float* mimic, const float* tone_settings,
                                           const char** phrase_text) {
  using namespace colorphrase;
  const prepared_pass prepared(mimic, tone_settings, phrase_text);
  run_pass({source, destination, pixel_step, pixel_count, row_length, row_skip}, prepared);
}

COLORPHRASE_EXPORT void process_rgb8(const unsigned char* source, size_t source_stride,
                                     unsigned char* destination, size_t destination_stride,
                                     uint32_t width, uint32_t height, const float* mimic,
                                     const float* tone_settings, const char** phrase_text) {
  using namespace colorphrase;
  const prepared_pass prepared(mimic, tone_settings, phrase_text);
  run_rows(source, source_stride, destination, destination_stride, width, height, prepared);
}

COLORPHRASE_EXPORT int32_t test_method(int32_t value) {
  // The low 32 bits of the square, without signed overflow.
  const uint32_t v = static_cast<uint32_t>(value);
  return static_cast<int32_t>(v * v);
}

COLORPHRASE_EXPORT void test_method2(int32_t* out) { *out = 100; }

}  // extern "C"
