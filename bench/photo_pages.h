// SPDX-License-Identifier: Apache-2.0
// Pages made from real photographs that Debian ships (the libjxl-testdata package), enlarged to a
// print page as a printer driver enlarges a picture. Their colours behave as a camera's do,
// which the drawn pages only imitate: few repeat their neighbour and many come back only rows
// later, or never.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pages.h"

namespace colorphrase::bench {

struct photo_page_kind {
  const char* name;
  const char* content;  // one line for the tables
};

// The pages made from photographs, in the order the tables show them.
const std::vector<photo_page_kind>& photo_page_kinds();

// Whether `name` is one of photo_page_kinds().
bool is_photo_page(const std::string& name);

// Makes a photograph page by name at the given size. Returns an empty page, with `error` saying
// which file could not be read (the package not installed, most likely), when it cannot.
page make_photo_page_named(const std::string& name, uint32_t width, uint32_t height,
                           std::string& error);

// Any page by name, drawn or from photographs; empty with `error` set when it cannot be made.
page make_any_page(const std::string& name, uint32_t width, uint32_t height, std::string& error);

// Reads a PNG or JPEG as 8-bit RGB (libvips; grey is spread to three channels, alpha dropped).
bool read_photograph(const std::string& path, page& p, std::string& error);

}  // namespace colorphrase::bench
