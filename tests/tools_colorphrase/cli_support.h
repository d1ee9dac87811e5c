// SPDX-License-Identifier: Apache-2.0
// Running the colorphrase program as a user would, and the images and files its tests use.
#pragma once

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "colorphrase/colorphrase.h"
#include "program_run.h"
#include "temp_dir.h"

namespace colorphrase::cli_test_support {

namespace fs = std::filesystem;

using colorphrase::test_support::run_result;

using colorphrase::test_support::read_whole_file;

// Supplies the pictures, files and comparisons for tests that run the program. The usual path is
// make_pixels, then save to the test directory, run with arguments, load the output, and
// same_pixels against reference() worked on the same input. Pixels travel between these steps as
// plain 8-bit interleaved bytes, and libvips is used just at the edges to encode and decode. The
// test program has to start libvips before it calls the image helpers.
inline void write_file(const fs::path& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// Pixels of an image, 8-bit interleaved.
struct pixels {
  // data holds width * height * bands bytes, rows from the top; component c of pixel (x, y) is at
  // (y * width + x) * bands + c.
  int width = 0, height = 0, bands = 0;
  std::vector<uint8_t> data;
};

// Every kind of colour: a walk through the RGB cube plus pure primaries, greys and extremes.
inline pixels make_pixels(int width, int height, int bands) {
  pixels image{width, height, bands, {}};
  image.data.resize(static_cast<size_t>(width) * height * bands);
  // The seed is fixed, so equal sizes give equal pictures on every run. The unsigned arithmetic
  // wraps at 32 bits by definition.
  uint32_t state = 12345;
  for (size_t i = 0; i < image.data.size(); ++i) {
    state = state * 1103515245u + 12345u;
    // Takes bits 16 to 23, because the lowest bits of such a generator repeat after very few
    // steps.
    image.data[i] = static_cast<uint8_t>(state >> 16);
  }
  const uint8_t corners[][3] = {{0, 0, 0},       {255, 255, 255}, {255, 0, 0},    {0, 255, 0},
                                {0, 0, 255},     {0, 255, 255},   {255, 0, 255},  {255, 255, 0},
                                {128, 128, 128}, {225, 175, 140}, {115, 170, 230}};
  // Overwrites the first pixels, as many as fit in a small image. With one band just the first
  // component is used, and with four the alpha byte keeps its generated value.
  for (size_t k = 0; k < std::size(corners) && k < static_cast<size_t>(width) * height; ++k)
    for (int c = 0; c < 3 && c < bands; ++c) image.data[k * bands + c] = corners[k][c];
  return image;
}

// libvips gets its own copy of the bytes, so the result may outlive `image`. The caller owns the
// reference and releases it with g_object_unref.
inline VipsImage* to_vips(const pixels& image) {
  return vips_image_new_from_memory_copy(image.data.data(), image.data.size(), image.width,
                                         image.height, image.bands, VIPS_FORMAT_UCHAR);
}

inline bool save(VipsImage* image, const fs::path& path) {
  // The file name's suffix picks the format; the nullptr ends the list of optional arguments.
  const int failed = vips_image_write_to_file(image, path.c_str(), nullptr);
  // The libvips error buffer accumulates, so it is emptied to keep this failure out of later
  // messages.
  if (failed) vips_error_clear();
  return failed == 0;
}

inline bool save(const pixels& image, const fs::path& path) {
  VipsImage* vips = to_vips(image);
  const bool ok = save(vips, path);
  g_object_unref(vips);
  return ok;
}

// Gives nullopt when the file can't be opened, when its pixels can't be decoded, or when its
// samples are not 8-bit.
inline std::optional<pixels> load(const fs::path& path) {
  VipsImage* image = vips_image_new_from_file(path.c_str(), nullptr);
  if (image == nullptr) {
    vips_error_clear();
    return std::nullopt;
  }
  pixels result{image->Xsize, image->Ysize, image->Bands, {}};
  size_t size = 0;
  // Opening may read little more than the header, so damage in the pixel data can first show up
  // here as a null result.
  void* memory = vips_image_write_to_memory(image, &size);
  if (memory != nullptr && image->BandFmt == VIPS_FORMAT_UCHAR) {
    result.data.assign(static_cast<uint8_t*>(memory), static_cast<uint8_t*>(memory) + size);
  }
  g_free(memory);
  g_object_unref(image);
  if (result.data.empty()) return std::nullopt;
  return result;
}

// What the library itself makes of the same pixels, through its exported entry point.
inline pixels reference(const pixels& input, const float* mimic, const float* tone,
                        const char* phrase) {
  // Works on a copy, so bytes that no slot points to, such as alpha, stay as they were in the
  // input.
  pixels expected = input;
  std::vector<unsigned char*> slots;
  const size_t count = static_cast<size_t>(input.width) * input.height;
  // Collects one pointer per colour byte. With four bands, pixel 2 gives bytes 8, 9 and 10 and
  // skips 11. The input needs at least three bands, so grey has to be expanded first, and
  // expected.data must not be resized while the pointers are in use.
  for (size_t i = 0; i < count; ++i)
    for (int c = 0; c < 3; ++c) slots.push_back(&expected.data[i * input.bands + c]);
  const char* text = phrase;
  // The same slots serve as source and destination, so the result lands in `expected`. Without a
  // phrase the list itself is null, while an empty phrase is still passed on as a text.
  process_mimic_data(slots.data(), slots.data(), 3, static_cast<uint32_t>(count), 0, 0, mimic, tone,
                     phrase != nullptr ? &text : nullptr);
  return expected;
}

// The first differing byte, for a readable failure.
inline ::testing::AssertionResult same_pixels(const pixels& expected,
                                              const std::optional<pixels>& actual) {
  if (!actual) return ::testing::AssertionFailure() << "output could not be loaded";
  if (actual->width != expected.width || actual->height != expected.height ||
      actual->bands != expected.bands)
    return ::testing::AssertionFailure()
           << "size " << actual->width << "x" << actual->height << "x" << actual->bands
           << ", expected " << expected.width << "x" << expected.height << "x" << expected.bands;
  // Sizes are known to agree by now, so one index serves both. Byte 100 of a three-band image is
  // reported as pixel 33, band 1.
  for (size_t i = 0; i < expected.data.size(); ++i)
    if (expected.data[i] != actual->data[i])
      return ::testing::AssertionFailure()
             << "byte " << i << " (pixel " << i / expected.bands << ", band " << i % expected.bands
             << "): " << int(actual->data[i]) << ", expected " << int(expected.data[i]);
  return ::testing::AssertionSuccess();
}

// A test's name from its input and output file names: in_jpg_to_out_png.
inline std::string input_to_output_name(const std::string& input, const std::string& output) {
  std::string name = input + "_to_" + output;
  // GoogleTest allows just letters, digits and underscores in parameter names, so dots have to go.
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
}

class cli_test : public colorphrase::test_support::TempDirTest {
 protected:
  cli_test() : TempDirTest("colorphrase-cli-") {}

  fs::path path(const std::string& name) const { return dir_ / name; }

  // The program with `args` and standard input from `input`; `prefix` as run_program takes it.
  run_result run(const std::vector<std::string>& args, const std::string& input = "/dev/null",
                 const std::string& prefix = "") const {
    return colorphrase::test_support::run_program(COLORPHRASE_PROGRAM, args, dir_, input, prefix);
  }

  // Files in the directory other than the named ones (temporaries left behind, say).
  std::vector<std::string> stray_files(const std::vector<std::string>& known) const {
    std::vector<std::string> stray;
    // Looks at one level only: a subdirectory is reported by its own name and its contents are not
    // listed.
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (std::find(known.begin(), known.end(), name) == known.end()) stray.push_back(name);
    }
    return stray;
  }
};

}  // namespace colorphrase::cli_test_support
