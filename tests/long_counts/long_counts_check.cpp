// SPDX-License-Identifier: Apache-2.0
// The largest counts the header allows, processed for real: billions of repeated rows and
// pixels (strides and steps of 0) into a separate destination. Some seconds each in an optimised
// build, so this program runs in the ordinary test run only, not under the sanitizers or
// valgrind.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "colorphrase/colorphrase.h"

namespace {

TEST(LongCounts, TallestRepeatedRowsIntoAnotherRow) {
  const std::vector<uint8_t> source = {1, 2, 3};
  std::vector<uint8_t> destination(3, 0xEE);
  process_rgb8(source.data(), 0, destination.data(), 0, 1, UINT32_MAX, nullptr, nullptr, nullptr);
  EXPECT_EQ(destination, source);
}

TEST(LongCounts, MostPixelsThroughTheSameSlots) {
  uint8_t source[3] = {4, 5, 6}, destination[3] = {};
  unsigned char* source_slots[3] = {&source[0], &source[1], &source[2]};
  unsigned char* destination_slots[3] = {&destination[0], &destination[1], &destination[2]};
  // Rows of the largest length, and rows of one pixel with a skip that brings each back.
  struct Case {
    uint32_t row_length;
    int32_t row_skip;
  } cases[] = {{UINT32_MAX, 5}, {1, 0}};
  for (const Case& c : cases) {
    destination[0] = destination[1] = destination[2] = 0;
    process_mimic_data(source_slots, destination_slots, 0, UINT32_MAX, c.row_length, c.row_skip,
                       nullptr, nullptr, nullptr);
    EXPECT_EQ(destination[0], 4) << c.row_length;
    EXPECT_EQ(destination[2], 6) << c.row_length;
  }
}

}  // namespace
