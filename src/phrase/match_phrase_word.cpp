// SPDX-License-Identifier: Apache-2.0
#include "phrase/match_phrase_word.h"

#include "phrase/phrase_blank.h"
#include "phrase/phrase_lists.h"

namespace colorphrase {

namespace {

constexpr bool is_word_delimiter(char c) {
  return c == ' ' || c == '.' || c == ':' || c == '\t' || c == '\n' || c == '\r';
}

// The text after `phrase` when the text at `at` begins with it, else nullptr.
const char* skip_phrase(const char* at, const char* phrase) {
  for (; *phrase != 0; ++phrase, ++at) {
    if (*at != *phrase) return nullptr;  // also stops at the text's terminating zero
  }
  return at;
}

}  // namespace

canonical_word match_phrase_word(int32_t category, const char* text, const char** end) noexcept {
  if (text == nullptr || category < category_qualifier || category > category_verb) {
    return canonical_word::none;
  }
  while (is_phrase_blank(*text)) ++text;

  for (const phrase_entry& entry : phrases_of(static_cast<word_category>(category))) {
    const char* next = skip_phrase(text, entry.phrase);
    if (next == nullptr) continue;
    if (*next == 0) {
      if (end != nullptr) *end = next;
      return entry.word;
    }
    if (is_word_delimiter(*next)) {
      if (end != nullptr) *end = next + 1;
      return entry.word;
    }
  }
  return canonical_word::none;
}

bool match_reads_within(int32_t category, const char* word, size_t readable) noexcept {
  // Byte i of the word is read only while bytes 0..i-1 equal the start of a phrase of at least
  // i bytes (the phrase's own byte or the delimiter after it is compared next). Compared byte by
  // byte: the text's terminating zero differs from every phrase byte, so nothing after it is read.
  for (const phrase_entry& entry : phrases_of(static_cast<word_category>(category))) {
    size_t same = 0;
    while (same < readable && entry.phrase[same] != 0 && entry.phrase[same] == word[same]) ++same;
    if (same == readable) return false;
  }
  return true;
}

}  // namespace colorphrase
