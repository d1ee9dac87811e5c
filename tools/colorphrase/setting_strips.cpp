// SPDX-License-Identifier: Apache-2.0
#include "setting_strips.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "common/core_interface.h"
#include "common/exit_codes.h"
#include "imaging/image_saving.h"
#include "imaging/region_pass.h"
#include "imaging/vips_support.h"
#include "picture_labels.h"
#include "test_chart.h"

namespace colorphrase::tools {

namespace fs = std::filesystem;

namespace {

using tone_numbers = std::array<float, 6>;
using mimic_numbers = std::array<float, 19>;

// The block that changes nothing: no curve, every corner carried to itself.
constexpr mimic_numbers identity_mimic = {0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0};

// Draws the strips that illustrate the `--tone` and `--mimic` numbers: one part of the test chart
// repeated side by side, each tile with different settings. `all_strips` lists what to draw,
// `draw_tile` runs the chart through one tile's numbers, `draw_strip` sets the tiles in a row
// under a title, and `run_setting_strips` saves each strip as a PNG. An empty `image_ref` signals
// failure, with the reason in `error`. The first failure ends the run, and strips already saved
// stay on disk.
struct strip_tile {
  std::string caption;
  std::optional<tone_numbers> tone;
  std::optional<mimic_numbers> mimic;
};

// `file` has no extension; ".png" is added on saving. An unset `tone` or `mimic` in a tile reaches
// the pass as a null pointer.
struct strip {
  std::string file;
  std::string title;  // markup
  std::vector<strip_tile> tiles;
};

// %g drops trailing zeros, so captions read "1", "-0.5" or "0.01". Its six significant digits,
// with sign and exponent, fit in 16 bytes.
std::string number_text(float v) {
  char text[16];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

struct tone_setting {
  const char* file;
  const char* title;
  std::vector<float> values;
};

// In the order of --tone.
const tone_setting tone_settings[] = {
    {"tone-1-lightness",
     "<b>--tone</b> number 1, <b>lightness</b>: + lifts the middle tones, - lowers them; black and "
     "white stay",
     {-1, -0.5f, 0, 0.5f, 1}},
    {"tone-2-contrast",
     "<b>--tone</b> number 2, <b>contrast</b>: + moves tones away from mid grey (S curve), - "
     "towards it",
     {-1, -0.5f, 0, 0.5f, 1}},
    {"tone-3-chroma",
     "<b>--tone</b> number 3, <b>chroma</b>: colourfulness times 1 + s, and 1.5 times that above "
     "0; -1 is grey",
     {-1, -0.5f, 0, 0.01f, 0.5f}},
    {"tone-4-red-curve",
     "<b>--tone</b> number 4, <b>red curve</b>: + lowers red in the middle tones (towards cyan), - "
     "lifts it",
     {-1, -0.5f, 0, 0.5f, 1}},
    {"tone-5-green-curve",
     "<b>--tone</b> number 5, <b>green curve</b>: + lowers green (towards magenta), - lifts it",
     {-1, -0.5f, 0, 0.5f, 1}},
    {"tone-6-blue-curve",
     "<b>--tone</b> number 6, <b>blue curve</b>: + lowers blue (towards yellow), - lifts it",
     {-1, -0.5f, 0, 0.5f, 1}},
};

struct mimic_corner {
  const char* name;
  int first;  // index of its image's red in the block
};

// Index 0 is the curve, so the corners start at 1 and take three numbers each; yellow's end at
// index 18, the last of the 19.
const mimic_corner mimic_corners[] = {{"red", 1},   {"green", 4},    {"blue", 7},
                                      {"cyan", 10}, {"magenta", 13}, {"yellow", 16}};

std::vector<strip> all_strips() {
  std::vector<strip> strips;
  // `k` picks both the table row and the number it changes, so the rows must stay in the order of
  // `--tone`, with no more than six of them.
  for (size_t k = 0; k < std::size(tone_settings); ++k) {
    const tone_setting& setting = tone_settings[k];
    strip s{setting.file, setting.title, {}};
    for (const float v : setting.values) {
      // The braces set all six numbers to 0, so a tile shows the effect of one number alone.
      tone_numbers tone{};
      tone[k] = v;
      s.tiles.push_back({number_text(v) + (v == 0 ? " (no change)" : ""), tone, std::nullopt});
    }
    strips.push_back(std::move(s));
  }

  strip curve{"mimic-01-curve",
              "<b>--mimic</b> number 1, <b>curve</b>: + lifts the middle tones of every channel, - "
              "lowers them (the tone curves' sign is the other way)",
              {}};
  for (const float v : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}) {
    // Starts from the identity and not from zeros, which would carry every corner to black.
    mimic_numbers mimic = identity_mimic;
    mimic[0] = v;
    curve.tiles.push_back({number_text(v) + (v == 0 ? " (no change)" : ""), std::nullopt, mimic});
  }
  strips.push_back(std::move(curve));

  // Each corner's image: where it stays, then each of its three numbers at 0.5 in turn.
  for (const mimic_corner& corner : mimic_corners) {
    // Magenta, at index 13, gives "numbers 14 to 16" in the title and "mimic-14-magenta" as the
    // file.
    const int first = corner.first + 1;  // counted from 1, as people count the numbers
    char file[32];
    std::snprintf(file, sizeof file, "mimic-%02d-%s", first, corner.name);
    strip s{file,
            "<b>--mimic</b> numbers " + std::to_string(first) + " to " + std::to_string(first + 2) +
                ", the colour pure <b>" + corner.name +
                "</b> is carried to (red, green, blue); colours between follow",
            {}};
    // -1 stands for the unchanged tile. For red the four captions are "1, 0, 0 (no change)", "0.5,
    // 0, 0", "1, 0.5, 0" and "1, 0, 0.5".
    for (int changed = -1; changed < 3; ++changed) {
      mimic_numbers mimic = identity_mimic;
      if (changed >= 0)
        mimic[static_cast<size_t>(corner.first) + static_cast<size_t>(changed)] = 0.5f;
      // Points into this round's `mimic` after the change, so the caption shows the numbers the
      // tile is drawn with.
      const float* image = &mimic[static_cast<size_t>(corner.first)];
      std::string caption = number_text(image[0]) + ", " + number_text(image[1]) + ", " +
                            number_text(image[2]) + (changed < 0 ? " (no change)" : "");
      s.tiles.push_back({caption, std::nullopt, mimic});
    }
    strips.push_back(std::move(s));
  }
  return strips;
}

constexpr int chart_part_height = 432;  // the sweeps, the grey ramps and the skin, sky and foliage
constexpr int tile_width = 200;
constexpr int caption_height = 26;
constexpr int title_height = 30;
constexpr int gap = 8;

// The chart part run through the tile's numbers, shrunk, with its caption below.
image_ref draw_tile(VipsImage* chart_part, const strip_tile& tile, std::string* error) {
  const prepared_pass pass(tile.mimic ? tile.mimic->data() : nullptr,
                           tile.tone ? tile.tone->data() : nullptr, nullptr);
  const image_ref done = pass_in_memory(chart_part, pass);
  image_ref joined;
  // Captions are plain text and are escaped here; strip titles are already markup and must not be.
  if (!done || !(joined = captioned_picture(done.get(), tile_width, escape_markup(tile.caption),
                                            caption_height, "sans 13"))) {
    *error = "cannot draw a strip: " + take_vips_error();
    return image_ref();
  }
  return joined;
}

image_ref draw_strip(VipsImage* chart_part, const strip& s, std::string* error) {
  // `parts` holds bare pointers for libvips, while `tiles` owns the references that keep those
  // pictures alive. `tiles` must therefore last until the row has been joined.
  std::vector<image_ref> tiles;
  std::vector<VipsImage*> parts;
  for (const strip_tile& tile : s.tiles) {
    tiles.push_back(draw_tile(chart_part, tile, error));
    if (!tiles.back()) return image_ref();
    parts.push_back(tiles.back().get());
  }
  // The last tile has no gap after it: five tiles give 5 * 208 - 8 = 1032 pixels, four give 824.
  // The title is made to the same width.
  const int width = static_cast<int>(parts.size()) * (tile_width + gap) - gap;
  double white[] = {255, 255, 255};
  VipsArrayDouble* background = vips_array_double_new(white, 3);
  image_ref row, titled, framed;
  image_ref title = label_image(s.title, width, title_height, "sans 14");
  // Each step uses the picture made by the one before, and `||` stops at the first failure, so no
  // step runs on a missing input. The final margin is one gap on every side, making a row 1032
  // wide 1048.
  const bool failed =
      !title ||
      vips_arrayjoin(parts.data(), row.out(), static_cast<int>(parts.size()), "shim", gap,
                     "background", background, nullptr) != 0 ||
      vips_join(title.get(), row.get(), titled.out(), VIPS_DIRECTION_VERTICAL, "background",
                background, nullptr) != 0 ||
      vips_embed(titled.get(), framed.out(), gap, gap, titled.get()->Xsize + 2 * gap,
                 titled.get()->Ysize + 2 * gap, "extend", VIPS_EXTEND_WHITE, nullptr) != 0;
  // Released before the result is looked at, so the failure path frees the array too.
  vips_area_unref(VIPS_AREA(background));
  if (failed) {
    *error = "cannot draw a strip: " + take_vips_error();
    return image_ref();
  }
  return framed;
}

}  // namespace

int run_setting_strips(const std::string& directory, std::string* error) {
  const rgb_image chart = draw_test_chart();
  image_ref whole(vips_image_new_from_memory_copy(chart.pixels.data(), chart.pixels.size(),
                                                  chart.width, chart.height, 3, VIPS_FORMAT_UCHAR));
  image_ref part;
  if (!whole || vips_extract_area(whole.get(), part.out(), 0, 0, chart.width, chart_part_height,
                                  nullptr) != 0) {
    *error = "cannot make the chart: " + take_vips_error();
    return exit_output;
  }
  // Raw memory carries no colour space, so it is stated here for the later steps that go by it.
  part.get()->Type = VIPS_INTERPRETATION_sRGB;

  for (const strip& s : all_strips()) {
    const image_ref picture = draw_strip(part.get(), s, error);
    if (!picture) return exit_output;
    const std::string path = (fs::path(directory) / (s.file + ".png")).string();
    // The path is put in front of the message only for write errors; a drawing error is passed on
    // as it is.
    if (write_image(picture.get(), path, nullptr, false, error) != exit_ok) {
      *error = path + ": " + *error;
      return exit_output;
    }
    // Printed after the write succeeds, so the output lists finished files only.
    std::printf("%s\n", path.c_str());
  }
  return exit_ok;
}

}  // namespace colorphrase::tools
