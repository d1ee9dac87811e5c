// SPDX-License-Identifier: Apache-2.0
#include "luts/hald_writer.h"

#include <vips/vips.h>

#include <cstdint>
#include <vector>

namespace colorphrase::lut {

// Tries the squares in turn: 64 gives 8, while 33 gives 0 because 25 is too small and 36 ends the
// loop. A size below 1 gives 0 as well.
int hald_level_of_size(int size) {
  for (int level = 1; level * level <= size; ++level) {
    if (level * level == size) return level;
  }
  return 0;
}

bool hald_png_bytes(const lut_grid& grid, std::string& png, std::string& error) {
  const int level = hald_level_of_size(grid.size);
  // Turns away both a size that is no square (level 0) and a one-point grid (level 1).
  if (level < hald_min_level) {
    error = "grid size " + std::to_string(grid.size) + " is not the square of a Hald level";
    return false;
  }
  if (VIPS_INIT("colorphrase") != 0) {
    error = "cannot start libvips: " + std::string(vips_error_buffer());
    vips_error_clear();
    return false;
  }

  // Red fastest, then green, then blue is exactly the reading order of the picture.
  const int side = level * level * level;
  // libvips does not copy the memory an image is made from, so this vector has to outlive both
  // images below.
  std::vector<uint16_t> samples(grid.rgb.size());
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = channel_to_u16(grid.rgb[i]);

  // The picture has exactly one pixel per node, as side^2 = level^6 = size^3: level 8 gives 512 x
  // 512 = 262144 = 64^3.
  VipsImage* plain = vips_image_new_from_memory(samples.data(), samples.size() * sizeof(uint16_t),
                                                side, side, 3, VIPS_FORMAT_USHORT);
  VipsImage* tagged = nullptr;
  void* buffer = nullptr;
  size_t length = 0;
  // The RGB16 interpretation is what makes the PNG saver write 16 bits a channel. The chain stops
  // at the first failure and leaves the later pointers null for the cleanup.
  bool ok = plain != nullptr &&
            vips_copy(plain, &tagged, "interpretation", VIPS_INTERPRETATION_RGB16, nullptr) == 0 &&
            vips_pngsave_buffer(tagged, &buffer, &length, nullptr) == 0;
  if (ok) {
    png.assign(static_cast<const char*>(buffer), length);
  } else {
    error = "cannot encode the Hald image: " + std::string(vips_error_buffer());
    vips_error_clear();
  }
  // g_free accepts null, so a failed save needs no test; g_object_unref does not, hence the checks
  // on the images.
  g_free(buffer);
  if (tagged != nullptr) g_object_unref(tagged);
  if (plain != nullptr) g_object_unref(plain);
  return ok;
}

}  // namespace colorphrase::lut
