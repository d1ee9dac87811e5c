#include "vocabulary_command.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/core_interface.h"
#include "common/exit_codes.h"
#include "common/json_writer.h"
#include "common/phrase_explanation.h"

namespace colorphrase::tools {

struct vocabulary_arguments {
  bool json = false;
};

namespace {

struct section {
  word_category category;
  const char* note;
};

constexpr section sections[] = {
    {category_verb, "optional; carries no meaning"},
    {category_qualifier,
     "optional; without one, \"all\" applies. A lone \".\" or \":\" here also reads as \"all\""},
    {category_color_class, "which colours the sentence concerns"},
    {category_amount, "how strongly, and which way"},
    {category_effect, "what happens to those colours"},
};

void print_json() {
  json_writer json;
  json.begin_object();
  for (const auto& s : sections) {
    json.key(category_name(s.category));
    json.begin_array();
    for (const phrase_entry& entry : phrases_of(s.category)) {
      json.begin_object(json_writer::layout::one_line);
      json.key("phrase");
      json.string(entry.phrase);
      json.key("word");
      json.string(describe_word(entry.word).text);
      json.end_object();
    }
    json.end_array();
  }
  json.end_object();
  std::fputs(json.finish().c_str(), stdout);
}

void print_text() {
  std::printf(
      "A sentence is: [verb] [qualifier] colour-class amount effect, in this order, e.g.\n"
      "  Make dark reds a lot more vivid.\n"
      "Words are matched exactly and in lower case (only the verb may be \"Make\"); each ends\n"
      "with a blank, '.' or ':'. Phrases of several words take single spaces.\n"
      "Each phrase is shown with the canonical word it yields, unless it is that word.\n");
  for (const auto& s : sections) {
    std::printf("\n%s (%s)\n", category_name(s.category), s.note);
    for (const phrase_entry& entry : phrases_of(s.category)) {
      if (*entry.phrase == 0) continue;
      const char* word = describe_word(entry.word).text;
      if (std::strcmp(word, entry.phrase) == 0)
        std::printf("  %s\n", entry.phrase);
      else
        std::printf("  %-24s -> %s\n", entry.phrase, word);
    }
  }
}

}  // namespace

vocabulary_command::vocabulary_command(CLI::App& app)
    : args_(std::make_shared<vocabulary_arguments>()) {
  CLI::App* vocabulary = app_ =
      app.add_subcommand("vocabulary", "List every phrase the library understands, by category.");
  vocabulary->add_flag("--json", args_->json, "Machine-readable output");
}

int vocabulary_command::run() const {
  if (args_->json)
    print_json();
  else
    print_text();
  return exit_ok;
}

}  // namespace colorphrase::tools
