// SPDX-License-Identifier: Apache-2.0
#include "phrase/canonical_word.h"

namespace colorphrase {

namespace {
// Row 0 is for none; the other rows expand from the list that also numbers the enumerators, so a
// word's value is its row.
constexpr canonical_word_info word_table[] = {{nullptr, 0},
#define COLORPHRASE_WORD_INFO(id, text, categories) {text, categories},
                                              COLORPHRASE_CANONICAL_WORDS(COLORPHRASE_WORD_INFO)
#undef COLORPHRASE_WORD_INFO
};
}  // namespace

canonical_word_info describe_word(canonical_word word) noexcept {
  auto index = static_cast<unsigned>(word);
  // Values past the last row, such as 0xff, read as none.
  if (index >= sizeof word_table / sizeof word_table[0]) return word_table[0];
  return word_table[index];
}

}  // namespace colorphrase
