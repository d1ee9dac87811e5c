// SPDX-License-Identifier: Apache-2.0
#include "pipeline/phrase_report.h"

#include "phrase/canonical_word.h"
#include "pipeline/sentence_loop.h"

namespace colorphrase {

namespace {

// A sentence may begin with a verb, a qualifier or a colour class.
constexpr uint32_t sentence_start = in_verb | in_qualifier | in_color_class;

// The word the last turn that read something still lacked (0 when it built its rule), and the
// rules built.
struct turns_seen {
  uint32_t rules = 0;
  uint32_t lacking = 0;
};

void note_turn(const sentence_report& turn, void* context) {
  auto& seen = *static_cast<turns_seen*>(context);
  if (turn.end == turn.start) return;  // the turn that understood nothing, where reading stops
  const canonical_word none = canonical_word::none;
  if (turn.rule != nullptr) {
    ++seen.rules;
    seen.lacking = 0;
  } else if (turn.color_class == none) {
    seen.lacking = turn.qualifier == none ? in_qualifier | in_color_class : in_color_class;
  } else if (turn.amount == none) {
    seen.lacking = in_amount;
  } else if (turn.effect == none) {
    seen.lacking = in_effect;
  } else {
    seen.lacking = 0;  // complete, but no memory for its rule
  }
}

}  // namespace

bool report_phrase(const char* text, phrase_report& report) noexcept {
  turns_seen seen;
  const char* position = text;
  rule_list* rules = read_phrase_rules(position, note_turn, &seen);
  if (rules == nullptr) return false;
  release_rule_list(rules);
  report.rule_count = seen.rules;
  report.stopped_at = position;
  // At the end of the text only what an unfinished last sentence lacks is still expected.
  report.expected = position == nullptr ? seen.lacking : sentence_start | seen.lacking;
  return true;
}

}  // namespace colorphrase
