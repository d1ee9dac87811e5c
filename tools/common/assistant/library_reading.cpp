// SPDX-License-Identifier: Apache-2.0
// The library is the judge: what its own sentence loop makes of a text.
#include "assistant/phrase_assistant.h"

namespace colorphrase::tools {

namespace {

struct reading_context {
  library_reading* out;
  bool broken = false;
};

void record_rule(const sentence_report& report, void* context) {
  auto& into = *static_cast<reading_context*>(context);
  if (report.rule != nullptr) {
    const canonical_word qualifier =
        report.qualifier == canonical_word::none ? canonical_word::all : report.qualifier;
    into.out->rules.push_back(
        {qualifier, report.color_class, report.amount, report.effect, report.rule->strength});
    return;
  }
  // A stray '.' or ':' reads as an empty qualifier and nothing more: punctuation, not a sentence.
  const bool punctuation =
      report.verb == canonical_word::none && report.color_class == canonical_word::none &&
      report.end == report.start + 1 && (*report.start == '.' || *report.start == ':');
  if (!punctuation) into.broken = true;
}

}  // namespace

library_reading read_with_library(std::string_view text) {
  library_reading reading;
  // The library reads up to the first zero byte, as a host's C string would end there.
  const std::string own(text.substr(0, text.find('\0')));
  const char* host = own.c_str();
  reading_context context{&reading};
  rule_list* rules = read_phrase_rules(host, record_rule, &context);
  if (rules == nullptr) return reading;
  release_rule_list(rules);
  reading.understood = host == nullptr && !context.broken;
  return reading;
}

}  // namespace colorphrase::tools
