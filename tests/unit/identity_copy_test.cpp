// SPDX-License-Identifier: Apache-2.0
// A call with no stage copies its rows: the bytes of every pixel and nothing of the padding.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "colorphrase/colorphrase.h"

namespace {

std::vector<uint8_t> numbered(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 1);
  return v;
}

TEST(IdentityCopy, RowsWithAndWithoutPaddingInPlaceOrApart) {
  constexpr uint32_t width = 21, height = 9;
  for (size_t padding : {size_t{0}, size_t{5}}) {
    const size_t stride = size_t{3} * width + padding;
    const std::vector<uint8_t> source = numbered(stride * height);
    std::vector<uint8_t> out(source.size(), 0xee);
    process_rgb8(source.data(), stride, out.data(), stride, width, height, nullptr, nullptr,
                 nullptr);
    for (size_t y = 0; y < height; ++y)
      for (size_t x = 0; x < stride; ++x)
        ASSERT_EQ(out[y * stride + x], x < size_t{3} * width ? source[y * stride + x] : 0xee)
            << "padding " << padding << " row " << y << " byte " << x;

    std::vector<uint8_t> in_place = source;
    process_rgb8(in_place.data(), stride, in_place.data(), stride, width, height, nullptr, nullptr,
                 nullptr);
    EXPECT_EQ(in_place, source);
  }
}

TEST(IdentityCopy, DifferentStridesKeepEachRow) {
  constexpr uint32_t width = 10, height = 4;
  constexpr size_t source_stride = size_t{3} * width + 2,
                   destination_stride = size_t{3} * width + 9;
  const std::vector<uint8_t> source = numbered(source_stride * height);
  std::vector<uint8_t> out(destination_stride * height, 0);
  process_rgb8(source.data(), source_stride, out.data(), destination_stride, width, height, nullptr,
               nullptr, nullptr);
  for (size_t y = 0; y < height; ++y)
    for (size_t x = 0; x < size_t{3} * width; ++x)
      ASSERT_EQ(out[y * destination_stride + x], source[y * source_stride + x]);
}

// Through pointer slots over one buffer, the destination some bytes behind or ahead of the
// source: the bytes of a copy made pixel by pixel, in pass order, each pixel reading what earlier
// pixels wrote.
TEST(IdentityCopy, PointerSlotsOverOneBufferCopyAsPixelByPixel) {
  constexpr uint32_t pixels = 5000;  // more than one walk block of the pass
  for (std::ptrdiff_t shift : {-7, -3, -1, 0, 1, 2, 3, 4, 9}) {
    const size_t margin = 16;
    std::vector<uint8_t> buffer = numbered(3 * size_t{pixels} + 2 * margin);
    std::vector<uint8_t> expected = buffer;
    std::vector<unsigned char*> source(3 * size_t{pixels}), destination(3 * size_t{pixels});
    for (size_t i = 0; i < source.size(); ++i) {
      source[i] = buffer.data() + margin + i;
      destination[i] = buffer.data() + margin + i + shift;
    }
    for (size_t p = 0; p < pixels; ++p) {
      uint8_t rgb[3];
      for (size_t c = 0; c < 3; ++c) rgb[c] = expected[margin + 3 * p + c];
      for (size_t c = 0; c < 3; ++c) expected[margin + 3 * p + c + shift] = rgb[c];
    }
    process_mimic_data(source.data(), destination.data(), 3, pixels, 0, 0, nullptr, nullptr,
                       nullptr);
    EXPECT_EQ(buffer, expected) << "destination " << shift << " bytes from the source";
  }
}

}  // namespace
