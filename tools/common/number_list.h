// SPDX-License-Identifier: Apache-2.0
// Lists of numbers given on a command line or in a file: "0.1, 0, -0.2" or "0.1 0 -0.2"; and
// numbers written so that they read back exactly.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace colorphrase::tools {

// Parses exactly `expected_count` finite numbers separated by blanks (space, tab, newline) and/or
// single commas. Every token must be a whole number in decimal or exponent notation; anything
// else (an empty field, a stray character, inf, nan, too many or too few numbers) gives nullopt
// and, when `error` is non-null, a short reason such as "item 3 \"0.5x\" is not a number".
std::optional<std::vector<float>> parse_number_list(std::string_view text, size_t expected_count,
                                                    std::string* error);

// The shortest decimal that reads back as the same value ("0.1", "1e-05"); for a float, as
// parse_number_list reads it.
std::string shortest_decimal(float value);
std::string shortest_decimal(double value);

}  // namespace colorphrase::tools
