// SPDX-License-Identifier: Apache-2.0
// The adjustment a command applies or bakes: a phrase, a mimic block and tone settings, as given
// with --phrase or --phrase-file, --mimic and --tone, and read into what the pass takes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core_interface.h"

namespace colorphrase::tools {

constexpr size_t mimic_count = 19;  // the curve, then the images of the six primaries
constexpr size_t tone_count = 6;    // lightness, contrast, chroma, red, green, blue

// Reads a whole option file (at most option_file_limit bytes), or standard input for "-", as
// read_bounded does. On failure gives nullopt and sets `error` to "PATH: REASON".
std::optional<std::string> read_text_file(const std::string& path, std::string* error);

// Cuts every line at its first '#': lines beginning with '#' are comments in number files.
std::string strip_comments(const std::string& text);

// Whether `token` looks like one or more numbers of a list (between 1 and mimic_count of them),
// beginning with a digit, a sign, a point or a comma.
bool is_number_fragment(const std::string& token);

// How a --mimic or --tone value is told apart from the name of a file holding the numbers, and
// how a refused value is reported.
enum class number_lookup {
  // A value that does not look like numbers and names an existing file is read from that file;
  // any other value is parsed as the numbers. Errors name the option ("--tone: ..."), or for a
  // mimic block that is neither, the value ("X: no such file, and not a list of 19 numbers").
  file_unless_numbers,
  // The value is parsed as the numbers first; when that fails and a file of that name exists,
  // the numbers are read from it. Errors name the option and the value ("--tone X: ...").
  numbers_then_file,
};

// The `count` numbers of option `option` (e.g. "--mimic") with value `value`: a list of numbers
// or the name of a file holding one ('#' starts a comment there). On failure gives nullopt and
// sets `error` to the whole message.
std::optional<std::vector<float>> load_numbers(const std::string& value, size_t count,
                                               const char* option, number_lookup lookup,
                                               std::string* error);

// The phrase, mimic block and tone settings as given on the command line.
struct adjustment_arguments {
  std::string phrase;         // --phrase
  bool phrase_given = false;  // --phrase was given: an empty phrase is still a phrase
  std::string phrase_file;    // --phrase-file; "-" reads standard input
  std::string mimic;          // --mimic: a file or mimic_count numbers
  std::string tone;           // --tone: a file or tone_count numbers
  bool use_rewrite = false;   // --rewrite: a phrase not understood is replaced by its rewrite
  std::string preset;         // --preset: a preset's name or the path of its file
  std::string preset_dir;     // --preset-dir: where named presets are looked for
};

// What the pass takes: each part is absent when it was not given.
struct adjustment_inputs {
  std::optional<std::string> phrase;
  std::optional<std::vector<float>> mimic;
  std::optional<std::vector<float>> tone;
};

// The pass of `inputs`, each part left out when absent; `inputs` must outlive it.
prepared_pass prepare_pass(const adjustment_inputs& inputs);

// Reads the preset, when one was named, then the phrase (from its file when one was named), the
// mimic block and the tone settings; a part given on its own replaces the preset's, and
// `notes` (when not null) gets a line saying so. On the first failure gives nullopt and sets
// `error` to the message to show.
std::optional<adjustment_inputs> read_adjustment_inputs(const adjustment_arguments& args,
                                                        number_lookup lookup, std::string* error,
                                                        std::vector<std::string>* notes = nullptr);

// read_adjustment_inputs for a command, reporting on standard error under `program`'s name:
// "PROGRAM: error: MESSAGE" when an input cannot be read. For a phrase that was not fully
// understood the phrase assistant's rewrite (or why there is none) is shown beside its problems.
// With use_rewrite and a rewrite found, the rewrite takes the phrase's place (a note says so).
// Otherwise the phrase is refused under `strict` (the error, and its problems indented below it),
// or its problems are shown as "PROGRAM: warning: " lines unless `quiet`.
// A NUL byte in the phrase (where the library stops reading) is an error under `strict` and
// otherwise a warning, the phrase then ending there. nullopt when refused.
std::optional<adjustment_inputs> load_adjustment(const adjustment_arguments& args,
                                                 number_lookup lookup, const char* program,
                                                 bool strict, bool quiet);

}  // namespace colorphrase::tools
