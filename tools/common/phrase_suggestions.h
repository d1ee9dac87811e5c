// SPDX-License-Identifier: Apache-2.0
// Rewrites the vocabulary would understand where reading a phrase stopped: a misspelt word, an
// article, a comparative, stray punctuation, an amount left out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "phrase_explanation.h"

namespace colorphrase::tools {

// The rewrites at `offset` (past blanks) of `text`, where the loop would have taken one of
// `expected`. Each one is checked to read on, except the nearest spellings, which are offered as
// they are.
std::vector<phrase_suggestion> suggest_rewrites(const std::string& text, size_t offset,
                                                const std::vector<word_category>& expected);

}  // namespace colorphrase::tools
