// SPDX-License-Identifier: Apache-2.0
// Recognises, at one position of the phrase text, a phrase of one word category.
#pragma once

#include <cstddef>
#include <cstdint>

#include "phrase/canonical_word.h"

namespace colorphrase {

// Skips white space at `text`, then tries the phrases of `category` (a word_category value) in
// list order. A phrase matches only when followed by a delimiter (space, '.', ':', tab, LF, CR) or
// the end of the text. On a match the word is returned and, if `end` is non-null, it receives the
// position after the phrase and its one delimiter (the terminating zero is not consumed).
// Otherwise none is returned and `end` is left alone; likewise for a null `text` or a category
// outside 1..5.
canonical_word match_phrase_word(int32_t category, const char* text, const char** end) noexcept;

// For a `word` at which blanks were already passed over, of which only `readable` bytes may be
// read: true when matching `category` there reads none of the bytes beyond them.
bool match_reads_within(int32_t category, const char* word, size_t readable) noexcept;

}  // namespace colorphrase
