// SPDX-License-Identifier: Apache-2.0
// colorphrase demo through the built program: -q prints only the contact sheet's path, and
// --strips draws each number with the sign its caption states.
#include <gtest/gtest.h>
#include <vips/vips.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

using colorphrase::test_support::run_result;

class Demo : public colorphrase::test_support::TempDirTest {
 public:
  Demo() : TempDirTest("demo_test_") {}

  run_result run(const std::vector<std::string>& args) const {
    return colorphrase::test_support::run_program(COLORPHRASE_PROGRAM, args, dir_);
  }
};

TEST_F(Demo, QuietPrintsOnlyTheContactSheetsPath) {
  const std::string dir = (dir_ / "sheet").string();
  const run_result result = run({"demo", "-q", dir});
  ASSERT_EQ(result.code, 0);
  EXPECT_EQ(result.out, dir + "/contact-sheet.png\n");
}

// Mid grey of the chart's grey ramp in tile `tile` of a strip, as drawn by the strips' layout:
// an 8-pixel frame, a 30-pixel title, tiles 200 wide with 8 between them; the ramp's middle
// lies 66 rows into a tile.
std::array<double, 3> mid_grey(const std::string& strip, int tile) {
  static const bool started = vips_init("demo_test") == 0;
  std::array<double, 3> rgb{-1, -1, -1};
  if (!started) return rgb;
  VipsImage* image = vips_image_new_from_file(strip.c_str(), nullptr);
  if (image == nullptr) return rgb;
  double* values = nullptr;
  int n = 0;
  if (vips_getpoint(image, &values, &n, 8 + tile * 208 + 100, 8 + 30 + 66, nullptr) == 0 &&
      n >= 3) {
    for (int c = 0; c < 3; ++c) rgb[static_cast<size_t>(c)] = values[c];
    g_free(values);
  }
  g_object_unref(image);
  return rgb;
}

// Each strip's tiles run from the lowest value to the highest, with "no change" in the middle
// (tile 2); the captions' signs, seen on mid grey.
TEST_F(Demo, StripsShowTheSignTheirCaptionsState) {
  const std::string dir = (dir_ / "strips").string();
  const run_result result = run({"demo", "--strips", dir});
  ASSERT_EQ(result.code, 0);
  std::vector<std::string> printed;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(fs::exists(line)) << line;
    printed.push_back(fs::path(line).filename());
  }
  EXPECT_EQ(printed.size(), 13u) << result.out;  // six tone settings, the curve, six corners

  const std::array<double, 3> unchanged = mid_grey(dir + "/tone-1-lightness.png", 2);
  EXPECT_NEAR(unchanged[0], 127, 2);
  // + lifts the middle tones.
  EXPECT_GT(mid_grey(dir + "/tone-1-lightness.png", 4)[1], unchanged[1] + 20);
  EXPECT_GT(mid_grey(dir + "/mimic-01-curve.png", 4)[1], unchanged[1] + 20);
  // A positive channel curve lowers its channel, a negative one lifts it.
  const char* curves[] = {"tone-4-red-curve.png", "tone-5-green-curve.png",
                          "tone-6-blue-curve.png"};
  for (size_t c = 0; c < 3; ++c) {
    SCOPED_TRACE(curves[c]);
    const std::array<double, 3> plus = mid_grey(dir + "/" + curves[c], 4);
    const std::array<double, 3> minus = mid_grey(dir + "/" + curves[c], 0);
    EXPECT_LT(plus[c], plus[(c + 1) % 3] - 20);
    EXPECT_GT(minus[c], minus[(c + 1) % 3] + 20);
  }
}

}  // namespace
