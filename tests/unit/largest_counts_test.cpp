// SPDX-License-Identifier: Apache-2.0
// The largest counts the header allows: every row and pixel is counted once, none twice, and
// the call returns. Rows repeat through a stride of 0, so that billions of them fit in memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "colorphrase/colorphrase.h"

namespace {

constexpr uint32_t tallest_heights[] = {UINT32_MAX - 1, UINT32_MAX};

// In place with no stage the pass leaves every row as it is, so the row count alone decides
// how long the call takes: a counter that wrapped back to an earlier row never returned.
TEST(LargestCounts, TallestInPlaceRowsReturnUnchanged) {
  for (const uint32_t height : tallest_heights) {
    std::vector<uint8_t> row = {10, 20, 30, 40, 50, 60};
    const std::vector<uint8_t> before = row;
    process_rgb8(row.data(), 0, row.data(), 0, 2, height, nullptr, nullptr, nullptr);
    EXPECT_EQ(row, before) << height;
  }
}

}  // namespace
