// SPDX-License-Identifier: Apache-2.0
// The JSON bodies of the render and download requests, read into what the renderer takes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "serve/render.h"

namespace colorphrase::serve {

struct render_request {
  std::string image = "chart";  // an id from /api/images
  tools::adjustment_inputs inputs;
  std::optional<int> width;  // absent: full size
  render_view view = render_view::after;
  std::string format;             // downloads only
  size_t rule = 0;                // the weight view's rule, counted from 0
  std::string name, description;  // a saved preset's
  std::optional<int> x, y;        // a pixel of the scaled image, for /api/pixel
};

struct parsed_request {
  render_request request;
  std::string error;            // why the body was refused (a 400), empty when it was read
  std::string member;           // the member the error is about, empty for the body as a whole
  bool unknown_member = false;  // the member is not one of ours
};

// {"image": "chart", "phrase": "...", "tone": [6 numbers] or "0.1,0,0,0,0,0", "mimic": [19
// numbers] or the text of a mimic file, "width": 640, "view": "after"|"before"|"change",
// "format": "cube", "rule": 0, "x": 10, "y": 20, "name": "MyLook", "description": "..."}: every
// member is optional; null means absent; an unknown member is refused.
parsed_request parse_render_request(std::string_view body);

}  // namespace colorphrase::serve
