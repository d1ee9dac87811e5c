// SPDX-License-Identifier: Apache-2.0
// ICC input profiles: the adjustment followed by sRGB, for a renderer that takes the profile of
// a document's RGB colours (Ghostscript's -sDefaultRGBProfile). The renderer then converts the
// adjusted colours to whatever its device is, RGB or CMYK.
#pragma once

#include <string>
#include <string_view>

#include "luts/lut_grid.h"

namespace colorphrase::lut {

// A version 4 RGB input profile with a Lab connection space, whose AToB0 tag (AToB1 and AToB2
// linked to it) is identity curves around one 16-bit CLUT holding, for each grid node, the Lab
// (D50) of the node's adjusted colour read as sRGB. `description` goes into the description
// tag. Returns false and sets `error` when LittleCMS refuses.
bool icc_input_profile_bytes(const lut_grid& grid, std::string_view description,
                             std::string& profile, std::string& error);

}  // namespace colorphrase::lut
