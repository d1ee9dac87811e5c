// SPDX-License-Identifier: Apache-2.0
// Telling the loaders' and savers' warnings apart by what they concern: the pixel data (a
// truncated file, a bad Huffman code, a short strip), which fails the input, or the metadata
// and embedded profile (a PNG's ancillary chunk, a TIFF tag, IPTC, EXIF), which never does.
#pragma once

#include <string_view>

namespace colorphrase::tools {

// Whether `warning` concerns only metadata or an embedded profile, so the pixels were read
// whole. Anything not known to be so is taken to concern the data: a false "corrupt" is
// said aloud, a blank band in a print is not.
bool is_metadata_warning(std::string_view warning);

}  // namespace colorphrase::tools
