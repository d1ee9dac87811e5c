// SPDX-License-Identifier: Apache-2.0
// Whether the output's encoding can carry a page header as it is.
//
// The output keeps the input's encoding, and not every encoding holds every header: Apple
// raster, for one, has a byte for the colour space and knows only some, so a page would come
// out as another kind of page than it went in. libcups is the judge: the header is written to
// memory in the output's mode and read back.
#pragma once

#include <cups/raster.h>

#include <string>

namespace colorphrase::cups {

// "" when the header comes back with the same geometry, otherwise what would change. The
// header must have passed geometry_problem() first: libcups' writers trust their input.
std::string encoding_problem(cups_mode_t mode, const cups_page_header2_t& header);

// "CUPS raster", "compressed CUPS raster", "PWG raster", "Apple raster".
const char* encoding_name(cups_mode_t mode);

}  // namespace colorphrase::cups
