// SPDX-License-Identifier: Apache-2.0
#include "grey_rows.h"

namespace colorphrase::printer_app {

namespace {

// Rec. 709 weights in 256ths (54 + 183 + 19), rounded: the grey of an sRGB colour.
uint8_t grey_of(const uint8_t* rgb) {
  // The weights add up to 256, so equal channels come back exactly: for 200, (51200 + 128) >> 8 is
  // 200. The largest sum, 65408, gives 255, so the cast loses nothing.
  return static_cast<uint8_t>((54u * rgb[0] + 183u * rgb[1] + 19u * rgb[2] + 128u) >> 8);
}

}  // namespace

void run_grey_rows(uint8_t* lines, size_t stride, uint32_t width, uint32_t rows,
                   const prepared_pass& pass, std::vector<uint8_t>& scratch) {
  const size_t rgb_stride = size_t{width} * 3;
  // Packed RGB without padding; a vector reused for bands of one size allocates only once.
  scratch.resize(rgb_stride * rows);
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* grey = lines + y * stride;
    uint8_t* rgb = scratch.data() + y * rgb_stride;
    for (size_t x = 0; x < width; ++x) rgb[3 * x] = rgb[3 * x + 1] = rgb[3 * x + 2] = grey[x];
  }
  run_rows(scratch.data(), rgb_stride, scratch.data(), rgb_stride, width, rows, pass);
  // Only the first `width` bytes of each line are written; padding up to `stride` stays.
  for (uint32_t y = 0; y < rows; ++y) {
    uint8_t* grey = lines + y * stride;
    const uint8_t* rgb = scratch.data() + y * rgb_stride;
    for (size_t x = 0; x < width; ++x) grey[x] = grey_of(rgb + 3 * x);
  }
}

}  // namespace colorphrase::printer_app
