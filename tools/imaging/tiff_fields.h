// SPDX-License-Identifier: Apache-2.0
// What libvips does not report of a TIFF input's first page: its compression, so that a TIFF
// written from it is compressed the same way, and whether its resolution has no unit (libvips
// then takes the numbers as pixels per millimetre: 72 would be 1828.8 dpi).
#pragma once

#include <cstdint>
#include <string>

#include "imaging/image_loading.h"

namespace colorphrase::tools {

struct tiff_fields {
  // Save options such as "compression=lzw,predictor=horizontal", or "" for an uncompressed
  // input, a compression the saver has no name for, or a source that is not a TIFF.
  std::string compression;
  uint16_t compression_code = 1;  // libtiff's codes: 1 is none
  uint16_t predictor_code = 1;
  bool resolution_without_unit = false;  // a resolution is given, with unit "none"
};
tiff_fields read_tiff_fields(const image_source& source);

// For an image whose TIFF resolution has no unit: the numbers taken as dots per inch, as the
// writers that leave the unit out mean them (libvips took them as pixels per millimetre).
// `text` is the note to give, or on failure (false) libvips' error.
bool resolution_in_inches(image_ref* image, std::string* text);

}  // namespace colorphrase::tools
