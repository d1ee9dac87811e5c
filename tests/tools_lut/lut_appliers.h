// SPDX-License-Identifier: Apache-2.0
// Applying exported LUT files without the library: a tetrahedral interpolator for Cube files,
// LittleCMS for device links and ImageMagick for Hald images. The reference is the library's
// own pass over the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lut_check {

using bytes = std::vector<uint8_t>;  // interleaved RGB

// What the library writes for the colours in `rgb`; any input may be null.
bytes reference_pass(const bytes& rgb, const float* mimic, const float* tone, const char* text);

struct cube_table {
  int size = 0;
  std::string title;
  std::vector<double> rgb;  // red index fastest
};

// A reader for Cube files that knows only what the format says; nullopt with a reason when the
// file breaks it.
std::optional<cube_table> read_cube(const std::string& path, std::string* error);

// Tetrahedral interpolation of byte colours, rounded to the nearest byte.
bytes apply_cube(const cube_table& cube, const bytes& rgb);

// LittleCMS with the device link as the only profile, 8 bits in and out. Without optimisation
// LittleCMS evaluates the profile's own table; with it, it resamples the link first, as its
// tools do by default. Empty when the profile does not open.
bytes apply_device_link(const std::string& path, const bytes& rgb, bool optimise);

// ImageMagick's -hald-clut on the colours laid out as a PNG, written as TIFF; nullopt when it
// fails.
std::optional<bytes> apply_hald(const std::string& convert, const std::string& hald_path,
                                const bytes& rgb, const std::string& work_dir);

// Any program that reads a picture and writes one: the colours are written as an RGB picture of
// type `in_suffix` ("png", "tif") in `work_dir`, 8 bits per sample or, when
// `wide_input`, 16 (each byte v as v * 257); the program runs with the
// arguments "{in}" and "{out}" replaced by the two file names, and the picture it wrote (type
// `out_suffix`, 8 or 16 bits per sample) is read back. 16-bit samples are taken to the nearest
// byte, as a reader that reduces them to 8 bits does. nullopt when the program fails.
std::optional<bytes> apply_with_program(const std::vector<std::string>& argv, const bytes& rgb,
                                        const std::string& work_dir, const std::string& in_suffix,
                                        const std::string& out_suffix, bool wide_input = false);

struct run_result {
  int exit_code = -1;  // -1: did not run or was killed
  std::string out, err;
};

// Runs a program without a shell, capturing both outputs.
run_result run_program(const std::vector<std::string>& argv);

// Largest channel difference per colour, summarised over all colours.
struct error_summary {
  int max = 0;
  int p99 = 0;
  double mean = 0.0;
  size_t colours = 0;
};
error_summary compare(const bytes& expected, const bytes& actual);

}  // namespace lut_check
