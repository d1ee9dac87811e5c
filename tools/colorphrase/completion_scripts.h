// SPDX-License-Identifier: Apache-2.0
// The bash and zsh completion scripts of the program, written from a description of its
// commands that the program takes from its own command line, so that they cannot drift from it.
#pragma once

#include <string>
#include <vector>

namespace colorphrase::tools {

// What a value of an option or a positional argument is.
// preset: a preset's name, asked of the program when completing (`PROGRAM completion presets`),
// or the path of a preset file.
enum class value_kind { none, file, directory, phrase_words, preset, choice, other };

struct completion_option {
  std::vector<std::string> names;  // "--phrase", "-q" ...
  std::string help;                // first line of its description
  value_kind value = value_kind::none;
  std::vector<std::string> choices;  // for value_kind::choice
};

struct completion_command {
  std::string name;
  std::string help;
  std::vector<completion_option> options;
  value_kind positional = value_kind::none;
};

struct completion_program {
  std::string name;
  std::vector<completion_option> options;  // --help, --version
  std::vector<completion_command> commands;
  std::vector<std::string> phrase_words;  // every word of every phrase, once
};

std::string bash_completion_script(const completion_program& program);
std::string zsh_completion_script(const completion_program& program);

}  // namespace colorphrase::tools
