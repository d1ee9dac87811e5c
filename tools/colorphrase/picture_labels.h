// SPDX-License-Identifier: Apache-2.0
// Captions for the pictures the demo draws: dark text on white, from Pango markup.
#pragma once

#include <string>

#include "imaging/vips_support.h"

namespace colorphrase::tools {

// `text` with &, < and > written as markup entities.
std::string escape_markup(const std::string& text);

// The markup set in `font`, `width` wide and `height` high, as an RGB image; empty when libvips
// fails.
image_ref label_image(const std::string& markup, int width, int height, const char* font);

// `picture` shrunk to `width` with the caption's label (caption_height high, in `font`) below
// it; empty when libvips fails.
image_ref captioned_picture(VipsImage* picture, int width, const std::string& caption_markup,
                            int caption_height, const char* font);

}  // namespace colorphrase::tools
