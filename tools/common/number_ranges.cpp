// SPDX-License-Identifier: Apache-2.0
#include "number_ranges.h"

#include <array>

#include "adjustment_inputs.h"
#include "number_list.h"

namespace colorphrase::tools {

namespace {

// Lists, as readable lines, the tone and mimic numbers that lie outside their ranges.
// numbers_out_of_range walks each list that is present, works out a name for each position and
// passes it to check, which appends a line only for a value outside. Tone problems come before
// mimic ones, and the numbers themselves are left unchanged.
struct number_range {
  float low;
  float high;
};

constexpr number_range signed_unit{-1.0f, 1.0f};
constexpr number_range unit{0.0f, 1.0f};

constexpr std::array<const char*, tone_count> tone_names = {
    "lightness", "contrast", "chroma", "red curve", "green curve", "blue curve"};
constexpr std::array<const char*, 6> primary_names = {"red",  "green",   "blue",
                                                      "cyan", "magenta", "yellow"};
constexpr std::array<const char*, 3> channel_names = {"red", "green", "blue"};

std::string range_text(number_range range) {
  return shortest_decimal(range.low) + " to " + shortest_decimal(range.high);
}

void check(const char* option, size_t index, const std::string& name, float value,
           number_range range, std::vector<std::string>* problems) {
  // Both ends are in range. Testing for inside rather than outside means a NaN, which fails both
  // comparisons, is reported too.
  if (value >= range.low && value <= range.high) return;
  problems->push_back(std::string(option) + ": number " + std::to_string(index + 1) + " (" + name +
                      ") is " + shortest_decimal(value) + ", outside " + range_text(range));
}

}  // namespace

std::vector<std::string> numbers_out_of_range(const std::optional<std::vector<float>>& tone,
                                              const std::optional<std::vector<float>>& mimic) {
  std::vector<std::string> problems;
  if (tone)
    for (size_t i = 0; i < tone->size() && i < tone_count; ++i)
      check("--tone", i, tone_names[i], (*tone)[i], signed_unit, &problems);
  if (mimic)
    for (size_t i = 0; i < mimic->size() && i < mimic_count; ++i) {
      if (i == 0) {
        check("--mimic", i, "curve", (*mimic)[i], signed_unit, &problems);
        continue;
      }
      // After the curve the numbers run in threes, one primary at a time with its red, green and
      // blue. Index 6 gives channel 5 % 3 = 2 and primary 5 / 3 = 1: "blue of green's image".
      const std::string name = std::string(channel_names[(i - 1) % 3]) + " of " +
                               primary_names[(i - 1) / 3] + "'s image";
      check("--mimic", i, name, (*mimic)[i], unit, &problems);
    }
  return problems;
}

}  // namespace colorphrase::tools
