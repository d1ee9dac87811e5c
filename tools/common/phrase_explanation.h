// SPDX-License-Identifier: Apache-2.0
// What the library makes of a phrase text, sentence by sentence.
//
// The text is read by the library's own sentence loop; nothing here parses phrases a second way.
// Where reading stopped early, the explanation points at the first word not understood and
// holds what the vocabulary would accept there.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/core_interface.h"

namespace colorphrase::tools {

// The phrase's own words for each word of a sentence, as written ("reds", "vivid"); empty where
// the sentence has no such word.
struct sentence_words {
  std::string verb, qualifier, color_class, amount, effect;
};

// One turn of the sentence loop.
struct sentence_explanation {
  size_t start = 0;  // offset of the sentence's first byte after blanks
  size_t end = 0;    // offset where the turn left off (past the last word recognised)
  std::string text;  // the bytes from start to end, trailing blanks removed
  canonical_word verb = canonical_word::none;
  canonical_word qualifier = canonical_word::none;  // none: no qualifier given, "all" applies
  canonical_word color_class = canonical_word::none;
  canonical_word amount = canonical_word::none;
  canonical_word effect = canonical_word::none;
  sentence_words words;
  bool rule_built = false;
  float strength = 0.0f;  // the rule's final signed strength, when built
  // The first word a rule needs that the sentence lacks: category_color_class, category_amount
  // or category_effect. Empty when the rule was built.
  std::optional<word_category> missing;
};

// A rewrite that the vocabulary would understand where reading stopped.
struct phrase_suggestion {
  std::string replacement;  // what to write instead of `replaced`, possibly empty ("the" removed)
  std::string replaced;     // the text it stands for, starting at the stop offset
  std::string reason;       // e.g. "nearest colour class", "comparatives are written \"more X\""
  std::string rewritten;    // the whole text with the rewrite made
};

struct phrase_explanation {
  std::string text;
  std::vector<sentence_explanation> sentences;
  size_t rule_count = 0;
  // Reading reached the end of the text. When false, stop_offset is where it stopped.
  bool fully_read = false;
  std::optional<size_t> stop_offset;
  // The categories the loop would have accepted at the stop, most likely first.
  std::vector<word_category> expected;
  // The line of text holding the stop and, under it, a caret at the first word not understood;
  // control characters shown as escapes, so that the lines are safe to print.
  std::vector<std::string> caret_lines;
  std::vector<phrase_suggestion> suggestions;

  // Everything understood and every sentence made a rule.
  bool ok() const;
};

phrase_explanation explain_phrase(const std::string& text);

// Human-readable names: "qualifier", "colour class", "amount", "effect", "verb".
const char* category_name(word_category category);
// The same with its article: "a colour class", "an amount".
std::string category_with_article(word_category category);

// `text` without the blanks the library would pass over at its end.
std::string without_trailing_blanks(std::string_view text);

}  // namespace colorphrase::tools
