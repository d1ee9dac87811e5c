// SPDX-License-Identifier: Apache-2.0
// Hald CLUT images: the grid laid out as a square picture, applied by image tools such as
// ImageMagick's -hald-clut.
#pragma once

#include <string>

#include "luts/lut_grid.h"

namespace colorphrase::lut {

// A Hald image of level L holds L^2 grid points per axis in an L^3 by L^3 picture.
constexpr int hald_min_level = 2;
constexpr int hald_max_level = 16;
constexpr int hald_default_level = 8;

constexpr int hald_grid_size(int level) { return level * level; }

// Encodes the grid (whose size must be hald_grid_size of some level) as a 16-bit RGB PNG, node
// (r, g, b) at pixel index r + g * size + b * size^2 in reading order. Returns false and sets
// `error` when the encoder fails.
bool hald_png_bytes(const lut_grid& grid, std::string& png, std::string& error);

// The level whose grid size is `size`, or 0 when there is none.
int hald_level_of_size(int size);

}  // namespace colorphrase::lut
