// SPDX-License-Identifier: Apache-2.0
// How much metadata an image may bring with it. Text, XMP, EXIF, IPTC and comments are kept up
// to max_metadata_item_bytes each and max_metadata_bytes in all, an ICC profile up to
// max_profile_bytes; what is larger is dropped with a note. PNG compresses its text and profile
// chunks, so that a file of a few hundred kilobytes can expand to gigabytes: those chunks are
// measured before the loader sees them (expanding only up to the bounds) and the oversized ones
// left out of the copy it reads.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <vips/vips.h>

namespace colorphrase::tools {

constexpr size_t max_metadata_item_bytes = size_t{1} << 20;
constexpr size_t max_metadata_bytes = size_t{4} << 20;
constexpr size_t max_profile_bytes = size_t{16} << 20;

// Whether `head` (the first bytes of a file) starts a PNG.
bool is_png(std::string_view head);

// The PNG without its text and profile chunks that would expand past the bounds, with a note on
// what was dropped; nothing when every chunk may stay (the usual case).
std::optional<std::string> png_within_bounds(std::string_view png, std::vector<std::string>* notes);

// The same for a PNG file, read only in its chunk heads and metadata chunks, and whole only when
// something must be dropped; nothing too for any other file.
std::optional<std::string> png_file_within_bounds(const std::string& path,
                                                  std::vector<std::string>* notes);

// The fields of an image that are over the bounds, to be removed, with a note for each.
std::vector<std::string> oversized_metadata(VipsImage* image, std::vector<std::string>* notes);

// The bytes an image's metadata takes: every text and binary field.
size_t metadata_bytes(VipsImage* image);

}  // namespace colorphrase::tools
