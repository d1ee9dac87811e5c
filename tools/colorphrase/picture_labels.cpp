// SPDX-License-Identifier: Apache-2.0
#include "picture_labels.h"

namespace colorphrase::tools {

// The input is read once and the result goes to a separate string, so the ampersand of an entity
// just written is not escaped again.
std::string escape_markup(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

// The text wraps at width - 8 and is placed 4 pixels in, leaving 4 on each side: 192 pixels of
// text in a label 200 wide. vips_text draws light on dark, hence the inversion before the white
// border. Text taller than height is cut off by the embed.
image_ref label_image(const std::string& markup, int width, int height, const char* font) {
  image_ref mask, ink, box, rgb;
  if (vips_text(mask.out(), markup.c_str(), "width", width - 8, "font", font, "dpi", 72, "align",
                VIPS_ALIGN_LOW, nullptr) != 0 ||
      vips_invert(mask.get(), ink.out(), nullptr) != 0 ||
      vips_embed(ink.get(), box.out(), 4, 6, width, height, "extend", VIPS_EXTEND_WHITE, nullptr) !=
          0)
    return image_ref();
  // The same grey band three times makes a neutral RGB image.
  VipsImage* bands[] = {box.get(), box.get(), box.get()};
  if (vips_bandjoin(bands, rgb.out(), 3, nullptr) != 0) return image_ref();
  return rgb;
}

image_ref captioned_picture(VipsImage* picture, int width, const std::string& caption_markup,
                            int caption_height, const char* font) {
  image_ref small, label, joined;
  // The cast avoids integer division, which would give 0 for a reduction: 300 from 1200 must be
  // 0.25.
  const double scale = static_cast<double>(width) / picture->Xsize;
  if (vips_resize(picture, small.out(), scale, "kernel", VIPS_KERNEL_LINEAR, nullptr) != 0)
    return image_ref();
  label = label_image(caption_markup, width, caption_height, font);
  if (!label) return image_ref();
  if (vips_join(small.get(), label.get(), joined.out(), VIPS_DIRECTION_VERTICAL, nullptr) != 0)
    return image_ref();
  return joined;
}

}  // namespace colorphrase::tools
