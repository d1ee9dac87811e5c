// SPDX-License-Identifier: Apache-2.0
// The range docs/settings.md gives each tone setting and mimic number, and which numbers of an
// adjustment lie outside it. Such numbers still work, but fold the curves over or push channels
// out of range, so the tools say so.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace colorphrase::tools {

// One line per number outside its range: "--tone: number 6 (blue curve) is 5, outside -1 to 1".
std::vector<std::string> numbers_out_of_range(const std::optional<std::vector<float>>& tone,
                                              const std::optional<std::vector<float>>& mimic);

}  // namespace colorphrase::tools
