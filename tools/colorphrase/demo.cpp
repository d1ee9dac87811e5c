// SPDX-License-Identifier: Apache-2.0
#include "demo.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "common/core_interface.h"
#include "common/phrase_diagnostics.h"
#include "imaging/image_saving.h"
#include "imaging/region_pass.h"
#include "imaging/vips_support.h"
#include "picture_labels.h"
#include "test_chart.h"

namespace colorphrase::tools {

namespace fs = std::filesystem;

namespace {

// The file name is relative to the output directory; the phrase is both applied and printed as the
// tile's caption.
struct example {
  const char* file;
  const char* phrase;
};

// Each shows one part of the vocabulary: a class with a qualifier, "all colors except", the
// natural classes, lightness, contrast and warmth.
const example examples[] = {
    {"01-reds-vivid.png", "Make reds a lot more vivid."},
    {"02-except-skin-less-colorful.png", "Make all colors except skin tones a lot less colorful."},
    {"03-sky-blues-cyan.png", "Make sky blues a lot more cyan."},
    {"04-foliage-yellow.png", "Make foliage greens a lot more yellow."},
    {"05-dark-colors-lighter.png", "Make dark colors a lot more light."},
    {"06-colors-contrasty.png", "Make colors a lot more contrasty."},
    {"07-skin-tones-warm.png", "Make skin tones a lot more warm. Make grays a lot more warm."},
    {"08-light-colors-foggy.png", "Make light colors considerably more foggy."},
};

// The layout follows from these four: the title is 3 * 384 + 2 * 16 = 1184 pixels wide, and the
// chart with the eight examples makes nine tiles, three full rows.
constexpr int columns = 3;
constexpr int tile_width = 384;  // half the chart
constexpr int label_height = 52;
constexpr int gap = 16;

// The chart shrunk to a tile with its caption below.
image_ref tile_image(VipsImage* chart, const std::string& caption_markup) {
  return captioned_picture(chart, tile_width, caption_markup, label_height, "sans 13");
}

std::string describe_rules(const phrase_explanation& explanation) {
  std::string out;
  for (const auto& s : explanation.sentences) {
    if (!out.empty()) out += "; ";
    // to_string writes six decimals, and the cut leaves three for strengths below ten: 0.35
    // becomes "+0.350" from five characters, and -0.35 becomes "-0.350" from six, the extra one
    // being the sign.
    out += std::string(describe_word(s.effect).text) + " " + (s.strength >= 0 ? "+" : "") +
           std::to_string(s.strength).substr(0, s.strength < 0 ? 6 : 5);
  }
  return out;
}

}  // namespace

// Writes the chart, then each example, then the sheet, and stops at the first failure. Files
// written before that stay in the directory.
int run_demo(const std::string& directory, bool quiet, std::string* error) {
  const rgb_image chart = draw_test_chart();
  image_ref before(vips_image_new_from_memory_copy(
      chart.pixels.data(), chart.pixels.size(), chart.width, chart.height, 3, VIPS_FORMAT_UCHAR));
  if (!before) {
    *error = "cannot make the chart: " + take_vips_error();
    return exit_output;
  }
  // libvips counts resolution in pixels per millimetre, so 150 per inch is divided by 25.4, about
  // 5.9.
  vips_image_set_double(before.get(), "xres", 150 / 25.4);
  vips_image_set_double(before.get(), "yres", 150 / 25.4);
  // Raw memory carries no colour meaning, so the three bands are marked as sRGB before anything
  // reads them.
  before.get()->Type = VIPS_INTERPRETATION_sRGB;

  const fs::path root(directory);
  const std::string chart_path = (root / "chart.png").string();
  if (write_image(before.get(), chart_path, nullptr, false, error) != exit_ok) {
    *error = chart_path + ": " + *error;
    return exit_output;
  }
  if (!quiet) std::printf("%-38s the test chart, before\n", chart_path.c_str());

  std::vector<image_ref> tiles;
  // The untouched chart goes in first to take the top left place. A tile that could not be drawn
  // is noticed only when the sheet is assembled, after the example pictures are written.
  tiles.push_back(tile_image(before.get(), "<b>Before</b>: the built-in test chart"));
  for (const example& e : examples) {
    // Explained before it is run: a phrase that is not understood ends the demo here, and the
    // parsed sentences supply the caption's second line.
    const phrase_explanation explanation = explain_phrase(e.phrase);
    if (!explanation.ok()) {
      *error = std::string("example phrase not understood: ") + e.phrase;
      return exit_usage;
    }
    const char* text = e.phrase;
    const prepared_pass pass(nullptr, nullptr, &text);
    // Each example starts from the untouched chart, so effects do not build up from one picture to
    // the next.
    const image_ref after = pass_in_memory(before.get(), pass);
    if (!after) {
      *error = std::string("cannot process the chart: ") + take_vips_error();
      return exit_output;
    }
    const std::string path = (root / e.file).string();
    if (write_image(after.get(), path, nullptr, false, error) != exit_ok) {
      *error = path + ": " + *error;
      return exit_output;
    }
    if (!quiet) std::printf("%-38s %s\n", path.c_str(), e.phrase);
    // Captions are markup, so the phrase and the rules are escaped and only the bold tags added
    // here take effect.
    tiles.push_back(tile_image(after.get(), "<b>" + escape_markup(e.phrase) + "</b>\n" +
                                                escape_markup(describe_rules(explanation))));
  }

  // These are borrowed pointers, valid because the tiles vector keeps its references until the
  // function returns.
  std::vector<VipsImage*> parts;
  for (const auto& tile : tiles) {
    if (!tile) {
      *error = "cannot draw the contact sheet: " + take_vips_error();
      return exit_output;
    }
    parts.push_back(tile.get());
  }
  image_ref grid, titled, sheet;
  image_ref title = label_image(
      "<span size=\"x-large\"><b>colorphrase demo</b></span>   the test chart before, and after "
      "each phrase (rule effect and final strength below each phrase)",
      columns * tile_width + (columns - 1) * gap, 48, "sans 14");
  double white[] = {255, 255, 255};
  VipsArrayDouble* background = vips_array_double_new(white, 3);
  // The chain stops at the first failure, so each step uses only images that the steps before it
  // have made; the size of titled is read only after the join succeeded. The last step adds a
  // white margin as wide as the gap on all four sides.
  const int failed =
      !title ||
      vips_arrayjoin(parts.data(), grid.out(), static_cast<int>(parts.size()), "across", columns,
                     "shim", gap, "background", background, nullptr) != 0 ||
      vips_join(title.get(), grid.get(), titled.out(), VIPS_DIRECTION_VERTICAL, "shim", 8,
                "background", background, nullptr) != 0 ||
      vips_embed(titled.get(), sheet.out(), gap, gap, titled.get()->Xsize + 2 * gap,
                 titled.get()->Ysize + 2 * gap, "extend", VIPS_EXTEND_WHITE, nullptr) != 0;
  // Released before the result is tested, so the failure path does not leak it.
  vips_area_unref(VIPS_AREA(background));
  if (failed) {
    *error = "cannot draw the contact sheet: " + take_vips_error();
    return exit_output;
  }
  const std::string sheet_path = (root / "contact-sheet.png").string();
  if (write_image(sheet.get(), sheet_path, nullptr, false, error) != exit_ok) {
    *error = sheet_path + ": " + *error;
    return exit_output;
  }
  // Quiet mode prints the bare path, which a script can use as it stands.
  if (quiet)
    std::printf("%s\n", sheet_path.c_str());
  else
    std::printf("contact sheet: %s\n", sheet_path.c_str());
  return exit_ok;
}

}  // namespace colorphrase::tools
