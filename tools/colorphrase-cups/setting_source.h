// SPDX-License-Identifier: Apache-2.0
// One place a job's colour settings come from (an option, a print dialog's choice, a preset),
// and a preset read into one.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace colorphrase::cups {

inline constexpr const char* preset_name_option = "colorphrase-preset";

struct setting_source {
  std::string label;  // for messages: "colorphrase-text", "ColorphraseText", "preset \"WarmSkin\""
  // false for the queue's default choice (the PPD's), which the job itself did not name.
  bool named_by_job = true;
  std::optional<std::string> text;
  std::optional<std::array<float, 6>> tone;    // lightness, contrast, chroma, red, green, blue
  std::optional<std::array<float, 19>> mimic;  // curve strength, then six target colours
};

// The preset `name` from the presets folder (`folder` when given, else the environment's
// COLORPHRASE_PRESET_DIR, else the installed one; a job names presets, never files). nullopt with
// `error` set when there is none or it is not valid.
std::optional<setting_source> preset_source(const std::string& name, bool named_by_job,
                                            std::string* error, const std::string& folder = "");

}  // namespace colorphrase::cups
