// SPDX-License-Identifier: Apache-2.0
// The built-in test chart: drawn in code, so the demo needs no image files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace colorphrase::tools {

struct rgb_image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // interleaved RGB, rows top to bottom
};

struct chart_swatch {
  const char* label;
  uint8_t r, g, b;
};

// The colour-class swatches along the bottom of the chart, in drawing order.
const std::vector<chart_swatch>& chart_class_swatches();

// Hue and lightness sweeps, a muted hue sweep, a grey ramp, skin, sky and foliage patches, and a
// swatch per colour class.
rgb_image draw_test_chart();

}  // namespace colorphrase::tools
