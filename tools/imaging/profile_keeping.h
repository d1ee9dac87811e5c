// SPDX-License-Identifier: Apache-2.0
// Whether an output format keeps an embedded ICC profile: found by saving a tiny image that
// carries the profile and reading it back, so the answer is the installed libvips' own.
#pragma once

#include <string>

#include "imaging/vips_support.h"

namespace colorphrase::tools {

// The ICC profile `image` carries, or "" when it has none.
std::string embedded_profile(VipsImage* image);

// Whether saving to `save_target` (".png", ".tif[compression=lzw]") keeps `profile`.
bool format_keeps_profile(const std::string& save_target, const std::string& profile);

// The common suffixes libvips writes here whose files keep `profile`, as ".tif, .png and .jpg",
// leaving out `refused` (the suffix that did not keep it, with its spellings); "" when none does.
std::string formats_keeping(const std::string& profile, const std::string& refused);

}  // namespace colorphrase::tools
