// Measures how closely exported LUT files reproduce the library over every 8-bit colour:
// lut_accuracy_report [--sample STEP] [TEXT...]. Built on request (target lut_accuracy_report),
// run by hand; prints one line per file with the max, 99th percentile and mean of the largest
// channel error per colour, in byte levels.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lut_appliers.h"

namespace {

namespace fs = std::filesystem;
using lut_check::bytes;

bytes all_colours(int step) {
  bytes out;
  for (int b = 0; b < 256; b += step)
    for (int g = 0; g < 256; g += step)
      for (int r = 0; r < 256; r += step)
        out.insert(out.end(),
                   {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
  return out;
}

struct job {
  const char* format;
  int size;
  const char* applier;
};

}  // namespace

int main(int argc, char** argv) {
  int step = 1;
  std::vector<std::string> texts;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sample" && i + 1 < argc) {
      step = std::atoi(argv[++i]);
    } else {
      texts.push_back(arg);
    }
  }
  if (texts.empty())
    texts = {
        "Make dark reds a lot more vivid.", "make all colors except skin tones slightly less cool.",
        "Make dark reds a lot more vivid. make all colors except skin tones slightly less cool."};
  const std::string convert = IMAGEMAGICK_CONVERT;
  const fs::path dir = fs::temp_directory_path() / "lut_accuracy_report";
  fs::create_directories(dir);

  const bytes colours = all_colours(step);
  std::printf("%zu colours; error = largest channel difference per colour, in byte levels\n",
              colours.size() / 3);
  const job jobs[] = {
      {"cube", 17, "tetrahedral"}, {"cube", 33, "tetrahedral"}, {"cube", 65, "tetrahedral"},
      {"icc", 17, "lcms"},         {"icc", 33, "lcms"},         {"icc", 65, "lcms"},
      {"icc", 17, "lcms-opt"},     {"icc", 33, "lcms-opt"},     {"icc", 65, "lcms-opt"},
      {"hald", 4, "imagemagick"},  {"hald", 6, "imagemagick"},  {"hald", 8, "imagemagick"},
  };
  for (const std::string& text : texts) {
    std::printf("\n\"%s\"\n", text.c_str());
    const bytes expected = lut_check::reference_pass(colours, nullptr, nullptr, text.c_str());
    for (const job& j : jobs) {
      const std::string output =
          (dir / (std::string("lut.") + (std::string(j.format) == "hald" ? "png" : j.format)))
              .string();
      const auto run =
          lut_check::run_program({COLORPHRASE_PROGRAM, "lut", "--phrase", text, "--format",
                                  j.format, "--size", std::to_string(j.size), output});
      if (run.exit_code != 0) {
        std::printf("  %s %d: export failed: %s", j.format, j.size, run.err.c_str());
        continue;
      }
      bytes applied;
      const std::string how = j.applier;
      if (how == "tetrahedral") {
        std::string error;
        const auto cube = lut_check::read_cube(output, &error);
        if (!cube) {
          std::printf("  %s\n", error.c_str());
          continue;
        }
        applied = lut_check::apply_cube(*cube, colours);
      } else if (how == "lcms" || how == "lcms-opt") {
        applied = lut_check::apply_device_link(output, colours, how == "lcms-opt");
      } else {
        if (convert.empty()) continue;
        const auto result = lut_check::apply_hald(convert, output, colours, dir.string());
        if (!result) {
          std::printf("  hald %d: ImageMagick failed\n", j.size);
          continue;
        }
        applied = *result;
      }
      const lut_check::error_summary s = lut_check::compare(expected, applied);
      const int points = std::string(j.format) == "hald" ? j.size * j.size : j.size;
      std::printf("  %-4s %-3d (%3d points) %-12s max %3d  p99 %3d  mean %.4f\n", j.format, j.size,
                  points, j.applier, s.max, s.p99, s.mean);
    }
  }
  fs::remove_all(dir);
  return 0;
}
