// SPDX-License-Identifier: Apache-2.0
// Every term the assistant knows: its own tables first, then the vocabulary's phrases, looked up
// by the longest run of words.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "assistant/assistant_tables.h"

namespace colorphrase::tools::assistant {

struct term_match {
  const term* t;
  size_t count;  // words taken
};

// The term that takes the most of `words` from their start; the first listed among equals.
std::optional<term_match> longest_term(std::span<const std::string_view> words);

// The term that is exactly this one word, or nullptr.
const term* lookup_term(std::string_view word);

// Every word of every term, in sorted order: what a misspelling is compared with.
std::span<const std::string> known_words();
bool is_known_word(std::string_view word);

}  // namespace colorphrase::tools::assistant
