// SPDX-License-Identifier: Apache-2.0
// How the process_mimic_data fuzz target reads one call from its input, and how the seed maker
// writes one. Every byte string decodes to a call: missing bytes read as zero.
//
//   byte 0      stages: bit 0 mimic, bit 1 tone, bit 2 text, bit 3 text pointer null,
//               bit 4 in place, bits 5-6 slot layout (see slot_layout), bit 7 the text
//               lies right before an unreadable page (see the layout parameter)
//   bytes 1-4   pixel_step, pixel_count, row_length, row_skip (small, see decode_call)
//   25 floats   the mimic block, then the tone settings, each a float code (below)
//   1 byte      layout parameter (seed of the scatter, or the one sample named; before an
//               unreadable page, its value modulo 24 is 0 for a text without terminating zero,
//               else the zero and the bytes after it)
//   1 byte      n; then n % 97 sample bytes, repeated over the sample buffer
//   the rest    the phrase text (up to the first zero)
//
// A float code is one byte below 0x80 naming a value of special_floats, or 0x80 and above
// followed by the four bytes of any float, little end first.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace colorphrase::fuzz {

inline constexpr float special_floats[] = {
    0.0f,
    1.0f,
    0.5f,
    -1.0f,
    -0.5f,
    0.25f,
    0.75f,
    2.0f,
    -2.0f,
    0.001f,
    0.0005f,
    -0.001f,
    1e-6f,
    0.1f,
    0.9f,
    1.5f,
    -0.0f,
    0.99999994f,
    1.0000001f,
    255.0f,
    16777216.0f,
    1e10f,
    -1e10f,
    1e30f,
    -1e30f,
    1e-30f,
    std::numeric_limits<float>::max(),
    std::numeric_limits<float>::lowest(),
    std::numeric_limits<float>::min(),
    std::numeric_limits<float>::denorm_min(),
    -std::numeric_limits<float>::denorm_min(),
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
    std::numeric_limits<float>::quiet_NaN(),
    -std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::signaling_NaN(),
};
inline constexpr size_t special_float_count = std::size(special_floats);

enum class slot_layout : uint8_t { interleaved, planar, scattered, one_sample };

inline constexpr int max_step = 8;          // pixel_step and row_skip lie in -8..8
inline constexpr uint32_t max_pixels = 64;  // pixel_count lies in 0..64
inline constexpr uint32_t max_row = 8;      // row_length lies in 0..8
inline constexpr size_t sample_count = 192;
inline constexpr size_t max_pattern = 96;

struct decoded_call {
  bool with_mimic = false, with_tone = false, with_text = false, null_text = false;
  bool in_place = false, at_unreadable_page = false;
  slot_layout layout = slot_layout::interleaved;
  int32_t pixel_step = 0;
  uint32_t pixel_count = 0, row_length = 0;
  int32_t row_skip = 0;
  float mimic[19] = {};
  float tone[6] = {};
  uint8_t layout_parameter = 0;
  std::vector<uint8_t> samples;
  std::string text;
};

class byte_reader {
 public:
  byte_reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  float next_float() {
    const uint8_t code = next();
    if (code < 0x80) return special_floats[code % special_float_count];
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= uint32_t{next()} << (8 * i);
    return std::bit_cast<float>(bits);
  }
  std::string rest_as_text() {
    std::string text;
    while (at_ < size_ && data_[at_] != 0) text.push_back(static_cast<char>(data_[at_++]));
    at_ = size_;
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_, at_ = 0;
};

// A small signed value in -limit..limit.
inline int32_t small_signed(uint8_t byte, int limit) {
  return static_cast<int32_t>(static_cast<int8_t>(byte)) % (limit + 1);
}

inline decoded_call decode_call(const uint8_t* data, size_t size) {
  byte_reader in(data, size);
  decoded_call call;
  const uint8_t stages = in.next();
  call.with_mimic = stages & 1;
  call.with_tone = stages & 2;
  call.with_text = stages & 4;
  call.null_text = stages & 8;
  call.in_place = stages & 16;
  call.layout = static_cast<slot_layout>((stages >> 5) & 3);
  call.at_unreadable_page = stages & 128;
  call.pixel_step = small_signed(in.next(), max_step);
  call.pixel_count = in.next() % (max_pixels + 1);
  call.row_length = in.next() % (max_row + 1);
  call.row_skip = small_signed(in.next(), max_step);
  for (float& v : call.mimic) v = in.next_float();
  for (float& v : call.tone) v = in.next_float();
  call.layout_parameter = in.next();
  const size_t pattern = in.next() % (max_pattern + 1);
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < pattern; ++i) bytes.push_back(in.next());
  call.samples.resize(sample_count);
  for (size_t i = 0; i < sample_count; ++i)
    call.samples[i] = pattern > 0 ? bytes[i % pattern] : static_cast<uint8_t>(i * 37 + 11);
  call.text = in.rest_as_text();
  return call;
}

// The encoder, for seeds: the call's fields as decode_call reads them back.
struct call_encoder {
  std::vector<uint8_t> bytes;

  void header(uint8_t stages, int8_t pixel_step, uint8_t pixel_count, uint8_t row_length,
              int8_t row_skip) {
    bytes.push_back(stages);
    bytes.push_back(static_cast<uint8_t>(pixel_step));
    bytes.push_back(pixel_count);
    bytes.push_back(row_length);
    bytes.push_back(static_cast<uint8_t>(row_skip));
  }
  void special(size_t index) { bytes.push_back(static_cast<uint8_t>(index)); }
  void raw(float v) {
    bytes.push_back(0x80);
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  }
  void value(float v) {
    for (size_t i = 0; i < special_float_count; ++i)
      if (std::bit_cast<uint32_t>(special_floats[i]) == std::bit_cast<uint32_t>(v))
        return special(i);
    raw(v);
  }
  void samples(uint8_t layout_parameter, const std::vector<uint8_t>& pattern) {
    bytes.push_back(layout_parameter);
    bytes.push_back(static_cast<uint8_t>(pattern.size()));
    bytes.insert(bytes.end(), pattern.begin(), pattern.end());
  }
  void text(const std::string& text) { bytes.insert(bytes.end(), text.begin(), text.end()); }
};

}  // namespace colorphrase::fuzz
