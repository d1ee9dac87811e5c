// SPDX-License-Identifier: Apache-2.0
// Reading the phrase text sentence by sentence into rules.
#pragma once

#include "phrase/canonical_word.h"
#include "rules/color_rule.h"

namespace colorphrase {

// What one turn of the sentence loop found, for diagnostics.
struct sentence_report {
  const char* start;  // the sentence's first byte after blanks
  const char* end;    // where the turn left the parse position
  canonical_word verb, qualifier, color_class, amount, effect;  // none where absent
  const color_rule* rule;                                       // the rule built, or nullptr
};
using sentence_observer = void (*)(const sentence_report& report, void* context);

// Parses the text at host_text into a new rule list, writing host_text back after every
// sentence: nullptr once the whole text was read, otherwise where reading stopped (unreadable
// memory, or a word no category knows). Returns nullptr only when no list can be allocated,
// and then leaves host_text alone. The observer, if any, hears of every turn.
rule_list* read_phrase_rules(const char*& host_text, sentence_observer observer = nullptr,
                             void* context = nullptr) noexcept;

}  // namespace colorphrase
