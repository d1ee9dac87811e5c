// SPDX-License-Identifier: Apache-2.0
// Rendering for the page: an image scaled first, then run through the same pass as
// `colorphrase apply`, so that the preview holds exactly the library's bytes for the scaled
// image; and the size of each pixel's change as a heat map.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/adjustment_inputs.h"
#include "imaging/vips_support.h"
#include "serve/scaled_cache.h"

namespace colorphrase::serve {

enum class render_view {
  after,   // the pass applied
  before,  // the scaled image as it is
  change,  // how far each pixel moved, as a heat map
  weight,  // one rule's weight as a mask to lay over the picture (serve/weight_map.h)
};

struct render_result {
  tools::image_ref image;  // in memory; empty on failure
  // For the change view: the largest change in the image (the distance in RGB levels between a
  // pixel before and after), which the top of the heat map's scale stands for.
  double change_max = 0.0;
  float weight_max = 0.0f;  // for the weight view: the largest weight in the image
  int status = 200;
  std::string error;
  std::string member;  // the request member at fault, when there is one
};

// The colours of the change map's scale, from no change to the largest change in the image,
// evenly spaced.
struct heat_stop {
  uint8_t r, g, b;
};
const std::vector<heat_stop>& change_scale();

// Where a render may find the source already scaled to its width, and keep it when not: the
// cache, and the stored image's id as its key. Without a cache every render scales afresh.
struct scaled_lookup {
  scaled_cache* cache = nullptr;
  std::string_view id;
};

// `width` absent, or at least the image's own width: not scaled. Renders beyond `time_limit`
// are stopped and reported (status 503). At most one render per core runs at a time; the others
// wait for a turn. `rule` is the rule the weight view shows, counted from 0.
render_result render_image(VipsImage* source, std::optional<int> width,
                           const tools::adjustment_inputs& inputs, render_view view,
                           std::chrono::milliseconds time_limit, scaled_lookup lookup = {},
                           size_t rule = 0);

// The image scaled to `width` pixels across (the height follows), or the image itself when it is
// not wider than that.
tools::image_ref scale_to_width(VipsImage* source, std::optional<int> width);

enum class image_format { png_preview, png, jpeg, tiff };

struct encoded_image {
  std::string bytes;
  const char* content_type = "image/png";
  std::string error;  // set when the encoder failed
};

// PNG previews are not compressed, for speed (deflate took most of a cached preview's time);
// JPEG has no alpha, so transparent parts become white, as paper would show them.
// `tiff_options` ("compression=lzw") are the TIFF saver's, for a TIFF that keeps its input's.
encoded_image encode_image(VipsImage* image, image_format format,
                           const std::string& tiff_options = "");

}  // namespace colorphrase::serve
