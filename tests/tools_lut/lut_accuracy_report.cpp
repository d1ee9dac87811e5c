// SPDX-License-Identifier: Apache-2.0
// Measures how closely exported LUT files, applied by the programs people use, reproduce the
// library over every 8-bit colour:
//   lut_accuracy_report [--sample STEP] [--size 17|33|65]... [--only WORD] [TEXT...]
// Built on request (target lut_accuracy_report) and run by hand. For each file and applier it
// prints the max, 99th percentile and mean of the largest channel error per colour in byte
// levels, and the share of channel values off by one level or more. A program that is not
// installed is left out with a note.
#include <unistd.h>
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

// How a file is applied: by the tetrahedral interpolator of the tests (rounding to the nearest
// byte, the best a 3D LUT can do), or by a program whose arguments name the LUT as "{lut}", the
// picture it reads as "{in}" and the one it writes as "{out}".
struct applier {
  const char* label;
  const char* format;
  const char* for_applier;        // the lut command's --for
  std::vector<std::string> argv;  // empty: the tests' interpolator
  const char* in_suffix;
  const char* out_suffix;
  bool wide_input = false;  // the picture it reads has 16 bits per sample
};

std::vector<applier> appliers(const std::string& convert) {
  const std::string lut3d = "lut3d=file={lut}:interp=tetrahedral";
  std::vector<applier> list = {
      {"cube, nearest-byte tetrahedral (reference)", "cube", "rounding", {}, "", ""},
      {"cube --for truncating, nearest-byte tetrahedral", "cube", "truncating", {}, "", ""},
      {"cube, ffmpeg lut3d, 8-bit",
       "cube",
       "rounding",
       {"ffmpeg", "-v", "error", "-y", "-i", "{in}", "-vf", lut3d, "{out}"},
       "png",
       "png"},
      {"cube --for truncating, ffmpeg lut3d, 8-bit",
       "cube",
       "truncating",
       {"ffmpeg", "-v", "error", "-y", "-i", "{in}", "-vf", lut3d, "{out}"},
       "png",
       "png"},
      {"cube, ffmpeg lut3d, 16-bit PNG in and out",
       "cube",
       "rounding",
       {"ffmpeg", "-v", "error", "-y", "-i", "{in}", "-vf", lut3d, "-pix_fmt", "rgb48be", "{out}"},
       "png",
       "png",
       true},
      {"cube, ffmpeg lut3d through rgb48, 16-bit PNG",
       "cube",
       "rounding",
       {"ffmpeg", "-v", "error", "-y", "-i", "{in}", "-vf", "format=rgb48," + lut3d, "-pix_fmt",
        "rgb48be", "{out}"},
       "png",
       "png"},
      {"cube, ffmpeg lut3d through rgb48, back to rgb24",
       "cube",
       "rounding",
       {"ffmpeg", "-v", "error", "-y", "-i", "{in}", "-vf",
        "format=rgb48," + lut3d + ",format=rgb24", "{out}"},
       "png",
       "png"},
      {"icc, tificc -c0",
       "icc",
       "rounding",
       {"tificc", "-c0", "-l{lut}", "{in}", "{out}"},
       "tif",
       "tif"},
      {"icc, tificc (default -c1)",
       "icc",
       "rounding",
       {"tificc", "-l{lut}", "{in}", "{out}"},
       "tif",
       "tif"},
  };
  if (!convert.empty()) {
    list.push_back({"hald, ImageMagick -hald-clut, PNG",
                    "hald",
                    "rounding",
                    {convert, "{in}", "{lut}", "-hald-clut", "{out}"},
                    "png",
                    "png"});
    list.push_back({"hald, ImageMagick -hald-clut, TIFF",
                    "hald",
                    "rounding",
                    {convert, "{in}", "{lut}", "-hald-clut", "{out}"},
                    "tif",
                    "tif"});
    list.push_back({"hald, ImageMagick -hald-clut, PNG in, TIFF out",
                    "hald",
                    "rounding",
                    {convert, "{in}", "{lut}", "-hald-clut", "{out}"},
                    "png",
                    "tif"});
    list.push_back({"hald, ImageMagick -hald-clut, TIFF in, PNG out",
                    "hald",
                    "rounding",
                    {convert, "{in}", "{lut}", "-hald-clut", "{out}"},
                    "tif",
                    "png"});
    list.push_back({"hald --for truncating, ImageMagick, PNG",
                    "hald",
                    "truncating",
                    {convert, "{in}", "{lut}", "-hald-clut", "{out}"},
                    "png",
                    "png"});
    list.push_back({"hald, ImageMagick -hald-clut -depth 16, PNG",
                    "hald",
                    "rounding",
                    {convert, "{in}", "{lut}", "-hald-clut", "-depth", "16", "{out}"},
                    "png",
                    "png"});
  }
  return list;
}

// --size counts points per axis; a Hald image has level^2 of them.
int hald_level_for(int points) { return points <= 17 ? 4 : points <= 33 ? 6 : 8; }

std::string replaced(std::string text, const std::string& name, const std::string& value) {
  const size_t at = text.find(name);
  if (at != std::string::npos) text.replace(at, name.size(), value);
  return text;
}

// Share of channel values that differ at all.
double share_off(const bytes& expected, const bytes& actual) {
  size_t off = 0;
  for (size_t i = 0; i < expected.size() && i < actual.size(); ++i) off += expected[i] != actual[i];
  return expected.empty() ? 0.0 : static_cast<double>(off) / static_cast<double>(expected.size());
}

}  // namespace

int main(int argc, char** argv) {
  int step = 1;
  std::vector<int> sizes;
  std::string only;
  std::vector<std::string> texts;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sample" && i + 1 < argc) {
      step = std::atoi(argv[++i]);
    } else if (arg == "--size" && i + 1 < argc) {
      sizes.push_back(std::atoi(argv[++i]));
    } else if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else {
      texts.push_back(arg);
    }
  }
  if (step < 1 || step > 255) {
    std::fprintf(stderr, "--sample takes 1 to 255\n");
    return 1;
  }
  if (sizes.empty()) sizes = {17, 33, 65};
  if (texts.empty())
    texts = {
        "Make dark reds a lot more vivid. make all colors except skin tones slightly less "
        "cool."};
  const fs::path dir =
      fs::temp_directory_path() / ("lut_accuracy_report." + std::to_string(getpid()));
  fs::create_directories(dir);

  const bytes colours = all_colours(step);
  std::printf(
      "%zu colours; per colour the largest channel difference in byte levels (max / p99 / "
      "mean), and the share of channel values that differ\n",
      colours.size() / 3);
  const std::vector<applier> list = appliers(IMAGEMAGICK_CONVERT);
  for (const std::string& text : texts) {
    std::printf("\n\"%s\"\n", text.c_str());
    const bytes expected = lut_check::reference_pass(colours, nullptr, nullptr, text.c_str());
    for (const int points : sizes) {
      for (const applier& a : list) {
        if (!only.empty() && std::string(a.label).find(only) == std::string::npos) continue;
        const bool hald = std::string(a.format) == "hald";
        const int size = hald ? hald_level_for(points) : points;
        const std::string lut_path =
            (dir / (std::string("lut.") + (hald ? "png" : a.format))).string();
        const auto run = lut_check::run_program(
            {COLORPHRASE_PROGRAM, "lut", "--phrase", text, "--format", a.format, "--size",
             std::to_string(size), "--for", a.for_applier, lut_path});
        if (run.exit_code != 0) {
          std::printf("  %s: export failed: %s", a.label, run.err.c_str());
          continue;
        }
        std::optional<bytes> applied;
        if (a.argv.empty()) {
          std::string error;
          const auto cube = lut_check::read_cube(lut_path, &error);
          if (cube) applied = lut_check::apply_cube(*cube, colours);
        } else {
          std::vector<std::string> args;
          for (const std::string& word : a.argv) args.push_back(replaced(word, "{lut}", lut_path));
          applied = lut_check::apply_with_program(args, colours, dir.string(), a.in_suffix,
                                                  a.out_suffix, a.wide_input);
        }
        if (!applied) {
          std::printf("  %3d points  %-50s failed (not installed?)\n", hald ? size * size : size,
                      a.label);
          continue;
        }
        const lut_check::error_summary s = lut_check::compare(expected, *applied);
        std::printf("  %3d points  %-50s %2d / %d / %.3f   %5.2f %% off\n",
                    hald ? size * size : size, a.label, s.max, s.p99, s.mean,
                    100.0 * share_off(expected, *applied));
        std::fflush(stdout);
      }
    }
  }
  fs::remove_all(dir);
  return 0;
}
