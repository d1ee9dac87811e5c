// SPDX-License-Identifier: Apache-2.0
// A phrase text as the assistant reads it: sentences cut at their ends, words with where they
// stand, each lowered, spelt the American way and, where nobody knows it, the nearest known word.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/phrase_assistant.h"

namespace colorphrase::tools::assistant {

struct token {
  size_t begin, end;     // bytes of the original text
  std::string original;  // as written
  std::string word;      // lower case, American spelling, typo corrected; "," for a comma
  std::string problem;   // why the word cannot be read (unknown, or two known words as near)
};

// Why there is no rewrite.
struct failure {
  std::string reason;
};

// The changes of one rewrite, each listed once, in the order they were made.
class change_list {
 public:
  void add(std::string from, std::string to, std::string reason);
  std::vector<rewrite_change> take() { return std::move(changes_); }

 private:
  std::vector<rewrite_change> changes_;
};

// One sentence of the text: the words up to a full stop, '!', '?', ';' or ':'.
struct chunk {
  size_t begin, end;  // the words, without the terminator
  char terminator;    // '.', '!', '?', ';', ':' or 0 at the end of the text
  size_t after;       // just past the terminator
};
std::vector<chunk> split_chunks(const std::string& text);

// The words of a chunk; a character no phrase holds is a word with its problem. Quotes are left
// out.
std::vector<token> tokenize(const std::string& text, const chunk& c, change_list& changes);

// American spelling, then the nearest known word for a word nobody knows; where none is near or
// two are equally near, the word keeps its problem. Problems stop a rewrite where the word is
// reached, so the first one in the text is the one reported.
void correct_words(std::vector<token>& tokens, change_list& changes);

// In double quotes, for a reason: as the rest of the tools show outside text, characters as
// they are and control characters or bytes that are not UTF-8 as \xNN.
std::string quoted(std::string_view text);

}  // namespace colorphrase::tools::assistant
