// SPDX-License-Identifier: Apache-2.0
// Where a phrase acts on a picture: one rule's weight at every pixel as a mask to lay over the
// picture, and what reaches one pixel (its colour, the classes and qualifiers with their
// weights, the phrase's rules). The weights are the pass's own (common/colour_reach.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/adjustment_inputs.h"
#include "imaging/vips_support.h"

namespace colorphrase::serve {

// The mask is this colour everywhere; its opacity at a pixel is the rule's weight there (0
// transparent, 1 opaque).
struct mask_colour {
  uint8_t r, g, b;
};
constexpr mask_colour weight_mask_colour{255, 32, 200};

// `picture`: 8-bit RGB, alpha after it if any, in memory. The weight of rule `rule` (counted from
// 0 among the rules the phrase makes) as an RGBA image of the same size; `largest` gets the
// largest weight in it. A rule past the last gives a mask that is transparent throughout. Past
// `deadline` the work stops and the result is empty.
tools::image_ref weight_mask(VipsImage* picture, const pixel_chain& chain, size_t rule,
                             std::chrono::steady_clock::time_point deadline, float* largest);

// What reaches the pixel (x, y) whose samples are `rgb` (red, green, blue), as the JSON answer
// of /api/pixel (docs/serve.md).
std::string pixel_reach_json(const uint8_t* rgb, int x, int y,
                             const tools::adjustment_inputs& inputs);

}  // namespace colorphrase::serve
