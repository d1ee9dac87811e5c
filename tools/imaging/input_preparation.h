// SPDX-License-Identifier: Apache-2.0
// Bringing a decoded image to what the pass takes: 8-bit RGB, extra bands (alpha) after.
#pragma once

#include <string>
#include <vector>

#include "imaging/vips_support.h"

namespace colorphrase::tools {

struct prepared_input {
  image_ref image;                 // 8-bit, 3 colour bands first, extra bands (alpha) after
  std::vector<std::string> notes;  // e.g. "16-bit samples reduced to 8 bits"
  std::string error;               // set when the image cannot be processed
};

// Greyscale is widened to RGB, 16-bit is reduced to 8 bits. CMYK, Lab and other colour spaces,
// and float samples, are refused with a reason.
prepared_input prepare_input(VipsImage* loaded);

}  // namespace colorphrase::tools
