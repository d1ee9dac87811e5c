// SPDX-License-Identifier: Apache-2.0
// The clauses of one sentence as people write them ("make the reds, greens and blues a bit
// warmer", "brighten the shadows and highlights") read into the sentences of the grammar.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "assistant/text_words.h"

namespace colorphrase::tools::assistant {

// A sentence to write: each piece is a phrase of the vocabulary.
struct sentence {
  std::string verb, qualifier, color_class, amount, effect;
  std::string text() const {
    std::string out = verb + " ";
    if (!qualifier.empty()) out += qualifier + " ";
    return out + color_class + " " + amount + " " + effect + ".";
  }
};

// The sentences `words` (of `text`) ask for, or why none can be written. `alone`: the chunk is
// the text's only sentence (so "it" can only mean the whole image).
std::variant<std::vector<sentence>, failure> read_sentences(const std::string& text,
                                                            const std::vector<token>& words,
                                                            bool alone, change_list& changes);

}  // namespace colorphrase::tools::assistant
