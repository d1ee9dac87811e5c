// SPDX-License-Identifier: Apache-2.0
// The colour settings of one print job, read from the filter's options argument.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/number_list.h"
#include "setting_source.h"

namespace colorphrase::cups {

inline constexpr const char* text_option = "colorphrase-text";
inline constexpr const char* tone_option = "colorphrase-tone";
inline constexpr const char* mimic_option = "colorphrase-mimic";
inline constexpr const char* threads_option = "colorphrase-threads";

struct job_settings {
  std::optional<std::string> text;
  std::string text_source;  // for messages: "colorphrase-text", "ColorphraseText", ...
  std::optional<std::array<float, 6>> tone;    // lightness, contrast, chroma, red, green, blue
  std::optional<std::array<float, 19>> mimic;  // curve strength, then six target colours
  // Threads for a band's lines: 0 for the cores available. The bytes do not depend on it.
  size_t threads = 0;

  bool any() const { return text || tone || mimic; }
};

struct settings_report {
  job_settings settings;
  // One message per bad value, each naming its option. When there is any, the job's pages
  // must pass through unchanged: applying only part of what was asked is worse than nothing.
  std::vector<std::string> errors;
  // Options that look like ours but are not (a misspelt name, say), and settings the job named
  // twice, of which one is left out.
  std::vector<std::string> warnings;
  // Settings of the queue's defaults that the job's own replace: what the queue is for.
  std::vector<std::string> notes;
};

// The thread count of option colorphrase-threads (1 to tools::max_band_threads), or 0 (the
// cores available) with a warning added to `warnings`: a count changes no byte.
size_t read_thread_count(const char* value, std::vector<std::string>& warnings);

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

// Takes each part (phrase, tone settings, mimic block) from the first of `sources` that has it,
// and reports each other one that had it: a warning when the job named it, a note when it was the
// queue's default.
void choose_settings(const std::vector<setting_source>& sources, settings_report& report);

// Reads the CUPS options string (argv[5] of a filter). Only the three options above and
// colorphrase-preset (a preset's name, setting_source.h) are looked at, and, through the
// printer's PPD at `ppd_path` (the PPD environment variable; may be null), the phrase a print
// dialog chose (ppd_phrase.h). The values are plain text, numbers and preset names, never names
// of files or commands. For each part (phrase, tone settings, mimic block) the first of these
// that has it wins: the job's own option, the PPD's custom text, colorphrase-preset, the PPD's
// preset. Each other one that had the part is reported: a warning when the job named it, a note
// when it was the queue's default.
settings_report read_job_settings(const char* options, const char* ppd_path = nullptr);

}  // namespace colorphrase::cups
