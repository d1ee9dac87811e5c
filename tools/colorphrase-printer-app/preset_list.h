// SPDX-License-Identifier: Apache-2.0
// The named phrases a queue offers as colorphrase-preset: the presets of the CUPS filter's PPD
// (its ColorphrasePreset choices and their ColorphrasePresetText lines), so that a job prints the
// same through either path.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace colorphrase::printer_app {

struct preset {
  std::string name;   // the IPP keyword: the PPD choice in lower case, e.g. "warmskin"
  std::string label;  // what a person reads, e.g. "Warmer skin tones"
  std::string text;   // the phrase
};

struct preset_list {
  std::vector<preset> presets;
  std::string source;  // the file they came from, for messages
  std::string error;   // why none could be read; empty when the file was read

  const preset* find(const std::string& name) const;
};

// Reads the presets of the PPD at `path`. A choice without its text is left out with a line in
// `skipped`; a file that cannot be read gives an empty list and the reason.
preset_list read_presets(const std::string& path, std::vector<std::string>& skipped);

}  // namespace colorphrase::printer_app
