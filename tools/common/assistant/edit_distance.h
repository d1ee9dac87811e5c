// SPDX-License-Identifier: Apache-2.0
// How far a misspelt word is from a known one, for the tools that offer the nearest word.
#pragma once

#include <cstddef>
#include <string_view>

namespace colorphrase::tools {

// Optimal string alignment distance: insertions, deletions, substitutions and swaps of two
// neighbouring letters ("mroe" for "more") each count as one edit.
size_t edit_distance(std::string_view a, std::string_view b);

}  // namespace colorphrase::tools
