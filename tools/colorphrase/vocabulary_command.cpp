// SPDX-License-Identifier: Apache-2.0
#include "commands.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/core_interface.h"
#include "common/exit_codes.h"
#include "common/phrase_explanation.h"
#include "common/vocabulary_listing.h"

namespace colorphrase::tools {

struct vocabulary_arguments {
  bool json = false;
};

namespace {

void print_text() {
  std::printf(
      "A sentence is: [verb] [qualifier] colour-class amount effect, in this order, e.g.\n"
      "  Make dark reds a lot more vivid.\n"
      "Words are matched exactly and in lower case (only the verb may be \"Make\"); each ends\n"
      "with a blank, '.' or ':'. Phrases of several words take single spaces.\n"
      "Each phrase is shown with the canonical word it yields, unless it is that word.\n");
  // Sections and phrases are printed in the order the listing supplies them, with a blank line
  // before each heading.
  for (const auto& s : vocabulary_sections()) {
    std::printf("\n%s (%s)\n", category_name(s.category), s.note);
    for (const phrase_entry& entry : phrases_of(s.category)) {
      // An entry with an empty phrase has nothing a user could type, so it is left out.
      if (*entry.phrase == 0) continue;
      const char* word = describe_word(entry.word).text;
      // Compares the text, not the pointers: a phrase equal to its canonical word stands alone,
      // any other gets an arrow to that word.
      if (std::strcmp(word, entry.phrase) == 0)
        std::printf("  %s\n", entry.phrase);
      else
        std::printf("  %-24s -> %s\n", entry.phrase, word);
    }
  }
}

}  // namespace

template <>
command_of<vocabulary_arguments>::command_of(CLI::App& app) {
  CLI::App* vocabulary = app_ =
      app.add_subcommand("vocabulary", "List every phrase the library understands, by category.");
  // The flag is bound to the field itself, so parsing the command line fills it in before run
  // reads it.
  vocabulary->add_flag("--json", args_->json, "Machine-readable output");
}

template <>
int command_of<vocabulary_arguments>::run() const {
  // Both forms go to standard output, and the exit code is the same for either.
  if (args_->json)
    std::fputs(format_vocabulary_json().c_str(), stdout);
  else
    print_text();
  return exit_ok;
}

std::unique_ptr<command> make_vocabulary_command(CLI::App& app) {
  return std::make_unique<command_of<vocabulary_arguments>>(app);
}

}  // namespace colorphrase::tools
