// SPDX-License-Identifier: Apache-2.0
// The band queue the CUPS filter and the Python package share: every row worked exactly once
// whatever the thread count, and a stop between bands that lets the bands under way finish.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "common/band_queue.h"

namespace {

using colorphrase::tools::run_band_queue;

TEST(band_queue, works_every_row_once) {
  struct shape {
    size_t rows, band_rows, threads;
  };
  for (const shape s : {shape{0, 64, 4}, shape{1, 64, 8}, shape{64 * 5 + 7, 64, 3},
                        shape{1000, 1, 16}, shape{130, 64, 1}, shape{10, 0, 2}}) {
    SCOPED_TRACE(::testing::Message()
                 << s.rows << " rows, bands of " << s.band_rows << ", " << s.threads << " threads");
    std::vector<std::atomic<int>> seen(s.rows);
    EXPECT_TRUE(run_band_queue(s.rows, s.band_rows, s.threads, [&](size_t first, size_t last) {
      EXPECT_LT(first, last);
      for (size_t y = first; y < last; ++y) seen[y]++;
    }));
    for (size_t y = 0; y < s.rows; ++y) ASSERT_EQ(seen[y].load(), 1) << "row " << y;
  }
}

TEST(band_queue, stops_between_bands_and_says_so) {
  // On one thread the stop is exact: the third look stops it after three bands.
  size_t rows_worked = 0, checks = 0;
  EXPECT_FALSE(run_band_queue(
      6400, 64, 1, [&](size_t first, size_t last) { rows_worked += last - first; },
      [&] { return ++checks < 3; }));
  EXPECT_EQ(checks, 3u);
  EXPECT_EQ(rows_worked, 3u * 64);
  // On several, the bands under way finish whole.
  std::atomic<size_t> shared_rows{0};
  run_band_queue(
      6400, 64, 4, [&](size_t first, size_t last) { shared_rows += last - first; },
      [] { return false; });
  EXPECT_EQ(shared_rows.load() % 64, 0u) << "a band was cut short";
  // A stop after the last band is no stop: every row was worked.
  size_t calls = 0;
  EXPECT_TRUE(run_band_queue(
      64, 64, 1, [](size_t, size_t) {}, [&] { return ++calls > 1; }));
  EXPECT_FALSE(run_band_queue(
      128, 64, 1, [](size_t, size_t) {}, [] { return false; }));
}

}  // namespace
