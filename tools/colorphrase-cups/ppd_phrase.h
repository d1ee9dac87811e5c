// SPDX-License-Identifier: Apache-2.0
// The phrase a print dialog chose through the printer's PPD: a preset from the
// ColorphrasePreset list, or the custom text of ColorphraseText.
//
// The preset's phrase is not the choice's PostScript code (filters that write PostScript put
// that code in the document) but a *ColorphrasePresetText attribute beside it:
//   *ColorphrasePreset WarmSkin/Warmer skin tones: ""
//   *ColorphrasePresetText WarmSkin: "Make skin tones a little more warm."
#pragma once

#include <cups/cups.h>

#include <optional>
#include <string>
#include <vector>

#include "setting_source.h"

namespace colorphrase::cups {

inline constexpr const char* preset_option = "ColorphrasePreset";
inline constexpr const char* custom_text_option = "ColorphraseText";
inline constexpr const char* preset_text_attribute = "ColorphrasePresetText";

struct ppd_choices {
  std::optional<setting_source> custom_text;  // ColorphraseText's own phrase
  std::optional<setting_source> preset;       // ColorphrasePreset's choice
};

// The settings marked in the PPD at `ppd_path` by the job's options and the PPD's defaults. A
// preset whose choice has no *ColorphrasePresetText line is read from the
// presets file of its name (setting_source.h), so it may bring tone settings and a mimic block
// too. Problems (a preset with neither, an unreadable PPD while the job names one of the options)
// are added to `warnings`.
ppd_choices phrases_from_ppd(const char* ppd_path, int option_count, cups_option_t* options,
                             std::vector<std::string>& warnings);

}  // namespace colorphrase::cups
