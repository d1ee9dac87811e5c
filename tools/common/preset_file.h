// SPDX-License-Identifier: Apache-2.0
// Presets: a named adjustment (phrase, tone settings, mimic block) kept in a small text file
// that people write by hand, one file a preset, NAME.preset, read the same way by every front
// end (docs/presets.md):
//
//   # Warmer skin for portraits.
//   name: WarmSkin
//   description: Warmer skin tones
//   phrase: Make skin tones a little more warm.
//   tone: 0 0.1 0 0 0 0
//
// Lines are `key: value`; a line that begins with a blank continues the value above it, and
// lines whose first character that is not a blank is '#' are comments.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace colorphrase::tools {

inline constexpr const char* preset_suffix = ".preset";
// A preset file is a few lines; anything larger is not one.
inline constexpr size_t preset_file_limit = size_t{64} << 10;
inline constexpr size_t preset_name_limit = 64;
// A folder holding more files than this is not a folder of presets.
inline constexpr size_t preset_folder_limit = 1000;

struct preset {
  std::string name;
  std::string description;  // may be empty
  std::optional<std::string> phrase;
  std::optional<std::vector<float>> tone;   // tone_count numbers
  std::optional<std::vector<float>> mimic;  // mimic_count numbers
};

enum class preset_failure {
  none,
  not_found,   // no such file, or no preset of that name in the folder
  unreadable,  // the file exists but cannot be read
  invalid,     // the file was read and is not a preset: the message names the line
};

struct preset_error {
  preset_failure failure = preset_failure::none;
  std::string message;  // "FILE:LINE: REASON" or "FILE: REASON"
};

// A preset's name: 1 to preset_name_limit letters, digits, '-' and '_', starting with a letter
// or digit, so that it is a file name, a command-line word and a print-dialog choice as it is.
bool is_preset_name(std::string_view name);

// Reads the text of a preset file. `file` names it in messages, and its name without the
// suffix is the name the file must declare (pass "" to take any valid name).
std::optional<preset> parse_preset(std::string_view text, const std::string& file,
                                   const std::string& expected_name, preset_error* error);

// Reads one preset file (at most preset_file_limit bytes); its name must be NAME.preset.
std::optional<preset> read_preset_file(const std::string& path, preset_error* error);

// The folder presets are looked for in: `given` when not empty, else the environment's
// COLORPHRASE_PRESET_DIR when set, else the installed folder.
std::string preset_folder(const std::string& given);
// The folder the presets are installed into (DATADIR/colorphrase/presets).
std::string installed_preset_folder();

// The preset `name` from `folder` (NAME.preset there). A `name` holding a '/' or ending in
// .preset is the path of a preset file instead.
std::optional<preset> find_preset(const std::string& name, const std::string& folder,
                                  preset_error* error);

// Every preset in `folder`, by name; a file that is not a valid preset is left out of
// `presets` and named in `errors`, so a menu shows the good ones and says why one is missing.
struct preset_listing {
  std::vector<preset> presets;
  std::vector<std::string> errors;
};
preset_listing list_presets(const std::string& folder);

// The file text of a preset, as parse_preset reads it back (for "save as preset").
std::string format_preset(const preset& p);

}  // namespace colorphrase::tools
