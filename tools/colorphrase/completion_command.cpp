// SPDX-License-Identifier: Apache-2.0
// colorphrase completion bash|zsh: the shell completion scripts, written from the program's own
// commands, options, choices and vocabulary. Hidden from --help; the build writes the installed
// scripts with it. `colorphrase completion presets [--preset-dir DIR]` lists the names of the
// presets, one a line: the scripts ask for them while completing --preset, since the presets
// folder can change after the scripts were written.
#include <vips/vips.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "common/exit_codes.h"
#include "common/preset_file.h"
#include "common/vocabulary_listing.h"
#include "completion_scripts.h"

namespace colorphrase::tools {

struct completion_arguments {
  std::string what;  // bash, zsh or presets
  std::string preset_dir;
};

namespace {

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// The choices CLI11 shows in a type name, as in "TEXT:{cube,hald,icc}".
std::vector<std::string> listed_choices(const std::string& type_name) {
  std::vector<std::string> choices;
  const size_t open = type_name.find('{');
  const size_t close = type_name.find('}', open);
  if (open == std::string::npos || close == std::string::npos) return choices;
  std::string list = type_name.substr(open + 1, close - open - 1);
  for (size_t start = 0; start <= list.size();) {
    const size_t comma = std::min(list.find(',', start), list.size());
    choices.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return choices;
}

// Every suffix libvips can write, without its dot: the formats an output may take.
std::vector<std::string> saved_formats() {
  std::vector<std::string> formats;
  gchar** suffixes = vips_foreign_get_suffixes();
  for (gchar** s = suffixes; s != nullptr && *s != nullptr; ++s) {
    const char* name = **s == '.' ? *s + 1 : *s;
    if (std::find(formats.begin(), formats.end(), name) == formats.end())
      formats.emplace_back(name);
    g_free(*s);
  }
  g_free(static_cast<void*>(suffixes));
  return formats;
}

value_kind kind_of(const std::string& name, const std::string& type_name) {
  if (!listed_choices(type_name).empty() || name == "--format") return value_kind::choice;
  if (name == "--phrase" || name == "text") return value_kind::phrase_words;
  if (name == "--preset") return value_kind::preset;  // a name, or the path of a preset file
  if (name == "outdir" || name.ends_with("-dir") || type_name == "DIR")
    return value_kind::directory;
  if (type_name.find("FILE") != std::string::npos || type_name.find("IMAGE") != std::string::npos ||
      name == "output" || name == "files" || name == "--phrase-file" || name == "--tone" ||
      name == "--mimic")  // numbers, or a file of them
    return value_kind::file;
  return value_kind::other;
}

completion_option describe_option(const CLI::Option& option) {
  completion_option described;
  for (const std::string& s : option.get_snames()) described.names.push_back("-" + s);
  for (const std::string& l : option.get_lnames()) described.names.push_back("--" + l);
  described.help = first_line(option.get_description());
  if (option.get_items_expected_max() == 0) return described;  // a flag
  const std::string name = described.names.back();
  described.value = kind_of(name, option.get_type_name());
  if (described.value == value_kind::choice) {
    described.choices = listed_choices(option.get_type_name());
    if (described.choices.empty()) described.choices = saved_formats();
  }
  return described;
}

completion_program describe_program(const CLI::App& app) {
  completion_program program;
  program.name = app.get_name();
  for (const CLI::Option* option : app.get_options())
    if (!option->get_positional()) program.options.push_back(describe_option(*option));
  for (const CLI::App* sub : app.get_subcommands({})) {
    if (sub->get_group().empty()) continue;  // hidden, as this one is
    completion_command command{sub->get_name(), first_line(sub->get_description()), {}, {}};
    for (const CLI::Option* option : sub->get_options()) {
      if (option->get_positional())
        command.positional = kind_of(option->get_name(), option->get_type_name());
      else
        command.options.push_back(describe_option(*option));
    }
    program.commands.push_back(command);
  }
  for (const vocabulary_section& section : vocabulary_sections())
    for (const phrase_entry& entry : phrases_of(section.category)) {
      const std::string phrase = entry.phrase;
      for (size_t start = 0; start < phrase.size();) {
        const size_t end = std::min(phrase.find(' ', start), phrase.size());
        const std::string word = phrase.substr(start, end - start);
        auto& words = program.phrase_words;
        if (!word.empty() && std::find(words.begin(), words.end(), word) == words.end())
          words.push_back(word);
        start = end + 1;
      }
    }
  return program;
}

}  // namespace

template <>
command_of<completion_arguments>::command_of(CLI::App& app) {
  CLI::App* completion = app_ =
      app.add_subcommand("completion", "Print the bash or zsh completion script");
  completion->group("");
  completion
      ->add_option("what", args_->what,
                   "bash or zsh for that shell's script; presets for the preset names")
      ->required()
      ->check(CLI::IsMember({"bash", "zsh", "presets"}));
  completion->add_option("--preset-dir", args_->preset_dir, "The presets folder, for presets");
}

template <>
int command_of<completion_arguments>::run() const {
  if (args_->what == "presets") {
    // Only the names: a file that is not a valid preset is not offered, and not reported here.
    for (const preset& p : list_presets(preset_folder(args_->preset_dir)).presets)
      std::printf("%s\n", p.name.c_str());
    return exit_ok;
  }
  const completion_program program = describe_program(*app_->get_parent());
  const std::string script =
      args_->what == "bash" ? bash_completion_script(program) : zsh_completion_script(program);
  std::fputs(script.c_str(), stdout);
  return exit_ok;
}

std::unique_ptr<command> make_completion_command(CLI::App& app) {
  return std::make_unique<command_of<completion_arguments>>(app);
}

}  // namespace colorphrase::tools
