// SPDX-License-Identifier: Apache-2.0
// An image file's pixels, decoded by libvips, for comparing what the server answers.
#pragma once

#include <vips/vips.h>

#include <cstdint>
#include <string>
#include <vector>

namespace serve_test {

struct decoded {
  int width = 0;
  int height = 0;
  int bands = 0;
  std::vector<uint8_t> pixels;
};

// Empty (width 0) when the bytes are not an image libvips reads.
inline decoded decode_png(const std::string& bytes) {
  decoded out;
  VipsImage* image = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr);
  if (image == nullptr) {
    vips_error_clear();
    return out;
  }
  size_t size = 0;
  void* memory = vips_image_write_to_memory(image, &size);
  out.width = image->Xsize;
  out.height = image->Ysize;
  out.bands = image->Bands;
  out.pixels.assign(static_cast<uint8_t*>(memory), static_cast<uint8_t*>(memory) + size);
  g_free(memory);
  g_object_unref(image);
  return out;
}

}  // namespace serve_test
