// SPDX-License-Identifier: Apache-2.0
// The exported pass: addressing of the pointer slots, sample conversion, exported helpers.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

#include "colorphrase/colorphrase.h"
#include "pipeline/sample_conversion.h"

namespace colorphrase {
namespace {

TEST(SampleConversion, EveryByteSurvivesTheRoundTrip) {
  for (int v = 0; v < 256; ++v)
    EXPECT_EQ(channel_to_byte(byte_to_channel(static_cast<uint8_t>(v))), v) << v;
}

// For x in [0, 1] the byte is the truncation of x * 255 + 0.5 in double; outside it saturates
// where a plain truncation would wrap around.
TEST(SampleConversion, NearestByteInsideSaturatesOutside) {
  struct Case {
    float x;
    int byte;
  } cases[] = {
      {0.5f, 128},
      {1.0f, 255},
      {0.0f, 0},
      {1.01f, 255},  // wrapped to 2 before
      {-0.01f, 0},   // wrapped to 254 before
      {1e30f, 255},
      {-1e30f, 0},
      {std::numeric_limits<float>::infinity(), 255},
      {-std::numeric_limits<float>::infinity(), 0},
      {std::nanf(""), 0},
      {-0.0019f, 0},   // truncates to 0 either way
      {1.0019f, 255},  // rounds to 255 just below the saturation edge
      {1.002f, 255},   // just above it
      {-0.0f, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(channel_to_byte(c.x), c.byte) << c.x;

  for (uint32_t i = 0; i <= 100000; ++i) {
    const float x = static_cast<float>(i) / 100000.0f;
    // The core's own rounding, halves up, written out (x is not negative, so the cast is exact).
    // NOLINTNEXTLINE(bugprone-incorrect-roundings)
    const int truncated = static_cast<int32_t>(static_cast<double>(x) * 255.0 + 0.5) & 0xff;
    ASSERT_EQ(channel_to_byte(x), truncated) << x;
  }
}

// The byte is made from the channel's bits, not from the double product it rounds: the two
// agree on every float from 2^-9 (the first that can round up to 1) to 1, and below it, one at a
// time and a batch at a time (this unit's batches are the baseline set's, which shifts by a
// product).
TEST(SampleConversion, BitsGiveTheDoubleProductsByteForEveryFloat) {
  const auto double_byte = [](float x) {
    // NOLINTNEXTLINE(bugprone-incorrect-roundings)
    return static_cast<int32_t>(static_cast<double>(x) * 255.0 + 0.5);
  };
  const uint32_t first = std::bit_cast<uint32_t>(0x1p-9f), last = std::bit_cast<uint32_t>(1.0f);
  int differ = 0;
  for (uint32_t bits = first; bits <= last; ++bits) {
    const float x = std::bit_cast<float>(bits);
    if (channel_to_byte(x) != double_byte(x) && ++differ <= 10) ADD_FAILURE() << x;
  }
  EXPECT_EQ(differ, 0);
  differ = 0;
  const float_lanes zero = splat<float_lanes>(0.0f);
  for (uint32_t bits = first; bits <= last; bits += lane_count) {
    float_lanes x;
    for (int i = 0; i < lane_count; ++i) x[i] = std::bit_cast<float>(bits + i);
    uint32_t packed[lane_count];
    channels_to_packed(x, zero, zero, packed);
    for (int i = 0; i < lane_count && bits + i <= last; ++i)
      if (static_cast<int32_t>(packed[i]) != double_byte(x[i]) && ++differ <= 10)
        ADD_FAILURE() << "batch " << x[i];
  }
  EXPECT_EQ(differ, 0);
  for (const float x : {0x1p-9f * (1.0f - 0x1p-24f), 1e-3f, 1e-20f, 0x1p-126f, 0x1p-149f, 0.0f})
    EXPECT_EQ(channel_to_byte(x), 0) << x;
}

// A set of planes: one byte per slot, with destination slots pointing into a separate buffer.
struct SlotFixture {
  std::vector<uint8_t> source_bytes, destination_bytes;
  std::vector<unsigned char*> source, destination;

  explicit SlotFixture(size_t slots) : source_bytes(slots), destination_bytes(slots, 0xEE) {
    for (size_t i = 0; i < slots; ++i) {
      source_bytes[i] = static_cast<uint8_t>(i * 7 + 1);
      source.push_back(&source_bytes[i]);
      destination.push_back(&destination_bytes[i]);
    }
  }
  std::vector<size_t> written_slots() const {
    std::vector<size_t> written;
    for (size_t i = 0; i < destination_bytes.size(); ++i)
      if (destination_bytes[i] != 0xEE) written.push_back(i);
    return written;
  }
};

TEST(PassAddressing, PixelStartsFollowStepRowLengthAndSkip) {
  struct Case {
    int32_t pixel_step;
    uint32_t count, row_length;
    int32_t row_skip;
    std::vector<size_t> starts;
  } cases[] = {
      {4, 5, 2, 3, {0, 4, 11, 15, 22}},
      {3, 4, 0, 0, {0, 3, 6, 9}},   // row length 0: the skip is never taken
      {3, 3, 0, 100, {0, 3, 6}},    // even with a skip set
      {3, 4, 1, 1, {0, 4, 8, 12}},  // every pixel ends a row
      {6, 3, 3, 0, {0, 6, 12}},
  };
  for (const Case& c : cases) {
    SlotFixture slots(64);
    process_mimic_data(slots.source.data(), slots.destination.data(), c.pixel_step, c.count,
                       c.row_length, c.row_skip, nullptr, nullptr, nullptr);
    std::vector<size_t> expected;
    for (size_t start : c.starts)
      for (size_t k = 0; k < 3; ++k) expected.push_back(start + k);
    EXPECT_EQ(slots.written_slots(), expected) << "step " << c.pixel_step;
    for (size_t slot : expected) EXPECT_EQ(slots.destination_bytes[slot], slots.source_bytes[slot]);
  }
}

TEST(PassAddressing, ZeroPixelsTouchNoSample) {
  // Null pointer arrays would crash on any access.
  const char* text = "Make reds more vivid.";
  process_mimic_data(nullptr, nullptr, 3, 0, 0, 0, nullptr, nullptr, &text);
  EXPECT_EQ(text, nullptr);  // the text is still read
}

// NULL for either side with counts that would name samples: every entry reads and writes
// nothing (the other side's samples stay as they were) and still reads the phrase.
TEST(PassAddressing, NullSourceOrDestinationWithCountsTouchNothing) {
  const float tone[6] = {0.3f, 0.2f, 0.1f, 0.0f, 0.0f, 0.0f};
  std::vector<uint8_t> bytes = {10, 20, 30, 40, 50, 60};
  std::vector<unsigned char*> slots = {&bytes[0], &bytes[1], &bytes[2],
                                       &bytes[3], &bytes[4], &bytes[5]};
  const std::vector<uint8_t> before = bytes;
  const char* adjustment_text = "Make reds more vivid.";
  colorphrase_adjustment* adjustment = colorphrase_adjustment_new(nullptr, tone, &adjustment_text);
  ASSERT_NE(adjustment, nullptr);
  for (const bool source_missing : {true, false}) {
    unsigned char** from = source_missing ? nullptr : slots.data();
    unsigned char** to = source_missing ? slots.data() : nullptr;
    const uint8_t* rows_from = source_missing ? nullptr : bytes.data();
    uint8_t* rows_to = source_missing ? bytes.data() : nullptr;
    const char* text = "Make reds more vivid. Make";
    process_mimic_data(from, to, 3, 2, 0, 0, nullptr, tone, &text);
    EXPECT_EQ(text, nullptr) << source_missing;
    text = "Make reds more purplish.";
    process_rgb8(rows_from, 6, rows_to, 6, 2, 1000, nullptr, tone, &text);
    EXPECT_STREQ(text, "purplish.") << source_missing;
    colorphrase_adjustment_process(adjustment, from, to, 3, 2, 0, 0);
    colorphrase_adjustment_process_rgb8(adjustment, rows_from, 6, rows_to, 6, 2, 1000);
    EXPECT_EQ(bytes, before) << source_missing;
  }
  colorphrase_adjustment_free(adjustment);
}

TEST(PassAddressing, PlanarInterleavedAndInPlaceGiveTheSameBytes) {
  constexpr size_t pixels = 500;
  std::vector<uint8_t> interleaved(3 * pixels);
  for (size_t i = 0; i < interleaved.size(); ++i)
    interleaved[i] = static_cast<uint8_t>(i * 37 + 11);
  const float tone[6] = {0.3f, 0.5f, 0.4f, 0.1f, -0.2f, 0.0f};

  // Interleaved into a separate buffer.
  std::vector<uint8_t> out_interleaved(3 * pixels);
  std::vector<unsigned char*> src(3 * pixels), dst(3 * pixels);
  for (size_t i = 0; i < 3 * pixels; ++i) src[i] = &interleaved[i], dst[i] = &out_interleaved[i];
  const char* text = "Make dark reds a lot more vivid.";
  process_mimic_data(src.data(), dst.data(), 3, pixels, 0, 0, nullptr, tone, &text);

  // Three planes, destination the same memory as the source.
  std::vector<uint8_t> planes(3 * pixels);
  std::vector<unsigned char*> plane_slots(3 * pixels);
  for (size_t p = 0; p < pixels; ++p)
    for (size_t c = 0; c < 3; ++c) {
      planes[c * pixels + p] = interleaved[3 * p + c];
      plane_slots[3 * p + c] = &planes[c * pixels + p];
    }
  text = "Make dark reds a lot more vivid.";
  process_mimic_data(plane_slots.data(), plane_slots.data(), 3, pixels, 0, 0, nullptr, tone, &text);

  for (size_t p = 0; p < pixels; ++p)
    for (size_t c = 0; c < 3; ++c)
      ASSERT_EQ(planes[c * pixels + p], out_interleaved[3 * p + c]) << "pixel " << p;
}

TEST(PassAddressing, SlotsMayNameTheSameSample) {
  // One grey sample read as all three channels; a later pixel reads what an earlier one wrote.
  uint8_t sample = 100;
  std::vector<unsigned char*> slots(6, &sample);
  const float tone[6] = {1.0f, 0, 0, 0, 0, 0};  // lightens grey 100 each time
  process_mimic_data(slots.data(), slots.data(), 3, 2, 0, 0, nullptr, tone, nullptr);
  // 100/255 -> m + m(1-m) once per pixel.
  auto lighten = [](double v) {
    const float m = static_cast<float>(v / 255.0);
    const float L = (m - m * m) * 1.0f + m;
    return channel_to_byte(L);
  };
  EXPECT_EQ(sample, lighten(lighten(100)));
}

TEST(ExportedHelpers, TestMethods) {
  EXPECT_EQ(test_method(-3), 9);
  EXPECT_EQ(test_method(65536), 0);  // low 32 bits of 2^32
  EXPECT_EQ(test_method(46341), static_cast<int32_t>(46341u * 46341u));
  int32_t out = 0;
  test_method2(&out);
  EXPECT_EQ(out, 100);
  test_method2(nullptr);  // stores nothing
}

}  // namespace
}  // namespace colorphrase
