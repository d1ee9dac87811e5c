// SPDX-License-Identifier: Apache-2.0
// ICC device link profiles: the grid as an RGB-to-RGB link, for the programs that take a link as
// the whole transform (LittleCMS's tificc and transicc, Ghostscript's -sDeviceLinkProfile).
#pragma once

#include <string>
#include <string_view>

#include "luts/lut_grid.h"

namespace colorphrase::lut {

// The ICC tag stores the points per axis in one byte.
constexpr int icc_min_size = 2;
constexpr int icc_max_size = 255;
constexpr int icc_default_size = 33;

// A version 4 device link, RGB in and out, whose AToB0 tag is identity curves around one 16-bit
// CLUT stage holding the grid; AToB1 and AToB2 are linked to it, so that every rendering intent
// finds the table. `description` (UTF-8; invalid bytes are read as Latin-1) goes
// into the description tag and the profile sequence. Returns false and sets `error` when
// LittleCMS refuses.
bool icc_profile_bytes(const lut_grid& grid, std::string_view description, std::string& profile,
                       std::string& error);

}  // namespace colorphrase::lut
