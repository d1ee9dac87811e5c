// SPDX-License-Identifier: Apache-2.0
#include "commands.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "assistant/phrase_assistant.h"
#include "common/adjustment_inputs.h"
#include "common/error_printer.h"
#include "common/exit_codes.h"
#include "common/phrase_diagnostics.h"

namespace colorphrase::tools {

// Filled by the parser. words collects the pieces of the positional TEXT and file the
// --phrase-file name; run_explain wants one of the two sources, not both.
struct explain_arguments {
  std::vector<std::string> words;
  std::string file;
  bool json = false;
};

namespace {

int run_explain(const explain_arguments& args) {
  std::string phrase;
  // Unquoted words are joined with single spaces, so explain Make reds vivid gives the same phrase
  // as the quoted form.
  for (const auto& word : args.words) phrase += (phrase.empty() ? "" : " ") + word;
  if (!phrase.empty() && !args.file.empty()) {
    print_error("give the phrase as TEXT or with --phrase-file, not both");
    return exit_usage;
  }
  // This looks at words, not at phrase: an explicit empty argument counts as given and is
  // explained as an empty text.
  if (args.words.empty() && args.file.empty()) {
    print_error("explain needs a phrase: colorphrase explain \"Make reds more vivid.\"");
    return exit_usage;
  }
  std::string error;
  const auto text =
      args.file.empty() ? std::optional<std::string>(phrase) : read_text_file(args.file, &error);
  // Only the file branch can leave text empty, since the other one always wraps phrase.
  if (!text) {
    print_error(error);
    return exit_usage;
  }
  const phrase_explanation explanation = explain_phrase(*text);
  // Both end with the assistant's one rewrite of the whole text, where it is not understood.
  std::fputs((args.json ? format_explanation_json(explanation)
                        : format_explanation_text(explanation) +
                              format_rewrite_text(rewrite_phrase(*text)))
                 .c_str(),
             stdout);
  // The output is already written at this point, so a phrase that failed still shows its full
  // explanation on stdout while the exit code tells scripts about it.
  return explanation.ok() ? exit_ok : exit_usage;
}

}  // namespace

template <>
command_of<explain_arguments>::command_of(CLI::App& app) {
  // CLI11 keeps references to these fields and fills them during the parse, so the struct owned by
  // args_ has to stay in place until parsing is over.
  explain_arguments* args = args_.get();
  CLI::App* explain = app_ = app.add_subcommand(
      "explain",
      "Show what the library makes of a phrase, sentence by sentence. Exits 0 only when the whole\n"
      "text was understood and every sentence built a rule.");
  auto* words_option = explain->add_option("text", args->words, "The phrase text");
  explain->add_option("--phrase-file", args->file, "Read the phrase from FILE (- for stdin)")
      ->excludes(words_option)
      ->type_name("FILE");
  explain->add_flag("--json", args->json, "Machine-readable output");
}

template <>
int command_of<explain_arguments>::run() const {
  return run_explain(*args_);
}

std::unique_ptr<command> make_explain_command(CLI::App& app) {
  return std::make_unique<command_of<explain_arguments>>(app);
}

}  // namespace colorphrase::tools
