// SPDX-License-Identifier: Apache-2.0
// The job attributes a queue takes beside the standard ones, and their printer defaults.
//
// The phrase, tone settings and mimic block are text attributes without an -supported list: the
// application's own `submit -o NAME=VALUE` sends nothing for a text option that declares one. The
// preset is a keyword from colorphrase-preset-supported: "none" and the names of the presets
// folder, as the CUPS filter's colorphrase-preset takes them. The thread count is a text as
// well, as the filter's colorphrase-threads takes it (empty: the cores available).
#pragma once

#include <cups/cups.h>

#include <string>
#include <vector>

#include "job_settings.h"
#include "setting_source.h"

namespace colorphrase::printer_app {

inline constexpr const char* text_attribute = cups::text_option;
inline constexpr const char* tone_attribute = cups::tone_option;
inline constexpr const char* mimic_attribute = cups::mimic_option;
inline constexpr const char* preset_attribute = cups::preset_name_option;
inline constexpr const char* threads_attribute = cups::threads_option;
inline constexpr const char* no_preset = "none";

// The names a driver lists in its vendor attributes, in the order the web page shows them.
inline constexpr const char* vendor_attributes[] = {
    preset_attribute, text_attribute, tone_attribute, mimic_attribute, threads_attribute};

// The driver attributes that describe the options: the preset names and every default (empty
// text, no preset), so that the web page and Get-Printer-Attributes show them.
ipp_t* make_option_attributes(const std::vector<std::string>& preset_names);

}  // namespace colorphrase::printer_app
