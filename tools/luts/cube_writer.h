// SPDX-License-Identifier: Apache-2.0
// Cube LUT files: the text format that video and image tools load as a 3D LUT.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "luts/lut_grid.h"

namespace colorphrase::lut {

constexpr int cube_min_size = 2;
constexpr int cube_max_size = 256;
constexpr int cube_default_size = 33;

// Receives the file in pieces of about a megabyte; returns false to stop the writer.
using text_sink = std::function<bool(std::string_view)>;

// The file: TITLE, LUT_3D_SIZE, DOMAIN_MIN and DOMAIN_MAX, then one "r g b" line per node, red
// index fastest. Values are the saturated channels with six decimals. The title is made safe
// for its one quoted line (quotes become apostrophes, control characters blanks). Returns false
// when the sink refused a piece.
bool write_cube_file(const lut_grid& grid, std::string_view title, const text_sink& sink);

// The same, as one string.
std::string cube_file_text(const lut_grid& grid, std::string_view title);

}  // namespace colorphrase::lut
