// SPDX-License-Identifier: Apache-2.0
// The colour settings of one print job, read from the filter's options argument.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/number_list.h"

namespace colorphrase::cups {

inline constexpr const char* text_option = "colorphrase-text";
inline constexpr const char* tone_option = "colorphrase-tone";
inline constexpr const char* mimic_option = "colorphrase-mimic";

struct job_settings {
  std::optional<std::string> text;
  std::string text_source;  // for messages: "colorphrase-text", "ColorphraseText", ...
  std::optional<std::array<float, 6>> tone;    // lightness, contrast, chroma, red, green, blue
  std::optional<std::array<float, 19>> mimic;  // curve strength, then six target colours

  bool any() const { return text || tone || mimic; }
};

struct settings_report {
  job_settings settings;
  // One message per bad value, each naming its option. When there is any, the job's pages
  // must pass through unchanged: applying only part of what was asked is worse than nothing.
  std::vector<std::string> errors;
  // Options that look like ours but are not (a misspelt name, say).
  std::vector<std::string> warnings;
};

// The N numbers of option `name` (a tone or mimic value), or nullopt with a message naming the
// option added to `errors`.
template <size_t N>
std::optional<std::array<float, N>> read_numbers(const char* name, const char* value,
                                                 std::vector<std::string>& errors) {
  std::string why;
  auto numbers = tools::parse_number_list(value, N, &why);
  if (!numbers) {
    errors.push_back(std::string(name) + ": " + why + " (it takes " + std::to_string(N) +
                     " numbers)");
    return std::nullopt;
  }
  std::array<float, N> out{};
  std::copy(numbers->begin(), numbers->end(), out.begin());
  return out;
}

// Reads the CUPS options string (argv[5] of a filter). Only the three options above are
// looked at, and, through the printer's PPD at `ppd_path` (the PPD environment variable; may be
// null), the phrase a print dialog chose (ppd_phrase.h). The values are plain text and numbers,
// never names of files or commands. Of several phrases, colorphrase-text wins over the PPD's
// custom text, which wins over its preset; the others are reported as ignored.
settings_report read_job_settings(const char* options, const char* ppd_path = nullptr);

}  // namespace colorphrase::cups
