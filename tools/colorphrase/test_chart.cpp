// SPDX-License-Identifier: Apache-2.0
#include "test_chart.h"

#include <algorithm>
#include <cmath>

namespace colorphrase::tools {

namespace {

// The drawing code below uses fixed coordinates that depend on this size: 768 splits into 16 ramp
// steps of 48 pixels and three patch groups of 256, and the bands of 192, 48, 24, 24, 144, 72 and
// 72 rows add up to 576. A new size needs new bands.
constexpr int chart_width = 768;
constexpr int chart_height = 576;

uint8_t to_byte(double v) {
  // Clamping comes first so that small rounding excursions outside 0 to 1 cannot wrap in the cast.
  // Rounding to nearest gives 0.5 * 255 = 127.5 as 128, where a plain cast would give 127.
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// HSL with hue in [0, 360), saturation and lightness in [0, 1].
void hsl_to_rgb(double hue, double saturation, double lightness, uint8_t* out) {
  // Chroma is the distance between the largest and smallest channel: full at lightness 0.5,
  // nothing at 0 and 1.
  const double chroma = (1 - std::fabs(2 * lightness - 1)) * saturation;
  // The hue becomes a position on six sectors, and the chain below picks which channel is largest,
  // middle and zero in each.
  const double h = std::fmod(hue, 360.0) / 60.0;
  const double x = chroma * (1 - std::fabs(std::fmod(h, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  if (h < 1)
    r = chroma, g = x;
  else if (h < 2)
    r = x, g = chroma;
  else if (h < 3)
    g = chroma, b = x;
  else if (h < 4)
    g = x, b = chroma;
  else if (h < 5)
    r = x, b = chroma;
  else
    r = chroma, b = x;
  // Shifting all channels by m puts the midpoint of largest and smallest at the lightness. Hue 30,
  // saturation 1 and lightness 0.5 give chroma 1, x 0.5 and m 0, so the bytes are 255, 128, 0.
  const double m = lightness - chroma / 2;
  out[0] = to_byte(r + m);
  out[1] = to_byte(g + m);
  out[2] = to_byte(b + m);
}

// Holds a reference, so the image must outlive the painter.
struct painter {
  rgb_image& image;
  void fill(int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b) {
    // The right and bottom edges are exclusive. The rectangle is clipped to the image, and an
    // empty or inverted one draws nothing.
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) {
        uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3];
        p[0] = r, p[1] = g, p[2] = b;
      }
  }
  // Unlike fill, this does not clip: x and y must lie inside the image. The pointer addresses
  // three bytes and holds until the pixel vector is resized.
  uint8_t* at(int x, int y) {
    return &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3];
  }
};

struct patch_colour {
  uint8_t r, g, b;
};

// A row of patches between x0 and x1, with a gap of white between them.
void draw_patches(painter& paint, const std::vector<patch_colour>& colours, int x0, int x1, int y0,
                  int y1) {
  const int count = static_cast<int>(colours.size());
  for (int i = 0; i < count; ++i) {
    // Multiplying before dividing keeps rounding from adding up, and neighbours share one
    // boundary. With nine patches over 768 pixels the first boundary is 85: one patch stops before
    // 83 and the next starts at 87, leaving four untouched columns.
    const int left = x0 + (x1 - x0) * i / count + 2;
    const int right = x0 + (x1 - x0) * (i + 1) / count - 2;
    paint.fill(left, y0 + 2, right, y1 - 2, colours[i].r, colours[i].g, colours[i].b);
  }
}

}  // namespace

const std::vector<chart_swatch>& chart_class_swatches() {
  // Built on the first call and kept, so the reference stays valid. The order decides the row:
  // draw_test_chart puts the first nine on top and the other eight below.
  static const std::vector<chart_swatch> swatches = {
      {"reds", 215, 35, 35},         {"oranges", 240, 135, 25},
      {"yellows", 240, 215, 40},     {"yellow-greens", 160, 200, 45},
      {"greens", 40, 165, 60},       {"foliage greens", 75, 110, 45},
      {"cyans", 0, 185, 205},        {"sky blues", 115, 170, 230},
      {"blues", 35, 60, 195},        {"purples", 120, 55, 160},
      {"magentas", 205, 45, 175},    {"pinks", 245, 160, 190},
      {"skin tones", 225, 175, 140}, {"browns", 130, 80, 40},
      {"whites", 245, 245, 242},     {"grays", 128, 128, 128},
      {"blacks", 18, 18, 20},
  };
  return swatches;
}

rgb_image draw_test_chart() {
  rgb_image image;
  image.width = chart_width;
  image.height = chart_height;
  // White everywhere first, since the gaps between patches are never painted and show this fill.
  image.pixels.assign(static_cast<size_t>(chart_width) * chart_height * 3, 255);
  painter paint{image};

  // Hue across, lightness down: pastels at the top, full colours in the middle, dark below.
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < chart_width; ++x)
      hsl_to_rgb(360.0 * x / chart_width, 1.0, 0.92 - 0.84 * y / 191.0, paint.at(x, y));
  // The same hues muted, as most photographs hold them.
  for (int y = 192; y < 240; ++y)
    for (int x = 0; x < chart_width; ++x)
      hsl_to_rgb(360.0 * x / chart_width, 0.35, 0.55, paint.at(x, y));
  // A grey ramp from black to white, with a 16-step ramp below it.
  for (int y = 240; y < 264; ++y)
    for (int x = 0; x < chart_width; ++x) {
      // Dividing by the last column's index makes the ramp reach both ends: x = 0 gives 0 and x =
      // 767 gives 255.
      const uint8_t v = static_cast<uint8_t>(x * 255 / (chart_width - 1));
      paint.fill(x, y, x + 1, y + 1, v, v, v);
    }
  for (int step = 0; step < 16; ++step) {
    // 17 is 255 / 15, so step 15 lands exactly on 255.
    const uint8_t v = static_cast<uint8_t>(step * 17);
    paint.fill(step * chart_width / 16, 264, (step + 1) * chart_width / 16, 288, v, v, v);
  }
  // Skin, sky and foliage: the colours people notice first.
  draw_patches(paint, {{255, 224, 196}, {236, 188, 155}, {198, 134, 98}, {141, 85, 54}}, 0, 256,
               288, 432);
  draw_patches(paint, {{170, 210, 240}, {125, 180, 230}, {80, 140, 210}, {55, 100, 170}}, 256, 512,
               288, 432);
  draw_patches(paint, {{125, 155, 70}, {85, 120, 45}, {55, 95, 40}, {35, 65, 35}}, 512, 768, 288,
               432);
  // One swatch per colour class, in two rows.
  const auto& swatches = chart_class_swatches();
  std::vector<patch_colour> top, bottom;
  for (size_t i = 0; i < swatches.size(); ++i)
    (i < 9 ? top : bottom).push_back({swatches[i].r, swatches[i].g, swatches[i].b});
  draw_patches(paint, top, 0, chart_width, 432, 504);
  draw_patches(paint, bottom, 0, chart_width, 504, 576);
  return image;
}

}  // namespace colorphrase::tools
