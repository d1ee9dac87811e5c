// SPDX-License-Identifier: Apache-2.0
#include "imaging/warning_kinds.h"

#include "common/ascii_case.h"

namespace colorphrase::tools {

namespace {

// libpng names the chunk first ("iCCP: known incorrect sRGB profile"). A chunk whose name starts
// in lower case is ancillary: it never holds pixels.
bool is_ancillary_chunk_warning(std::string_view warning) {
  if (warning.size() < 6 || warning[4] != ':') return false;
  for (size_t i = 0; i < 4; ++i) {
    const char c = warning[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return warning[0] >= 'a' && warning[0] <= 'z';
}

}  // namespace

bool is_metadata_warning(std::string_view warning) {
  if (is_ancillary_chunk_warning(warning)) return true;
  const std::string text = ascii_lower(warning);
  // What the metadata readers and writers of libvips, libtiff, libexif and libpng say.
  static constexpr std::string_view metadata_words[] = {
      "iptc",
      "exif",
      "xmp",
      "icc profile",
      "iccp",
      "icc-profile",
      "profile ",
      "with tag",
      "for tag",
      "unknown field",
      "invalid tiff directory; tags are not sorted",
      "gps",
      "thumbnail",
      "incorrect srgb profile",
      "known incorrect",
      "text chunk",
      "resolution unit",
  };
  for (std::string_view word : metadata_words)
    if (text.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace colorphrase::tools
