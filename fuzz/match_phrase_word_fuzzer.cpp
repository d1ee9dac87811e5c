// SPDX-License-Identifier: Apache-2.0
// match_phrase_word on arbitrary bytes (up to the first zero, with nothing readable after the
// terminator) for every category value, the five real ones and those around and far beyond.
// Besides what the sanitizers catch, each answer must be one the sentence loop can build on: a
// word of the category asked for, an end just past one of its phrases and one delimiter, and an
// end left alone whenever nothing is recognised. Where match_reads_within promises that a match
// reads only the first bytes of a word, the word cut there before an unreadable page must match
// alike.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "phrase/match_phrase_word.h"
#include "phrase/phrase_lists.h"

namespace {

using namespace colorphrase;

[[noreturn]] void fail(int32_t category, const char* what) {
  std::fprintf(stderr, "category %d: broken promise: %s\n", category, what);
  std::abort();
}

constexpr int32_t categories[] = {
    std::numeric_limits<int32_t>::min(), -1, 0, 1, 2, 3, 4, 5, 6, 7, 256 + 1,
    std::numeric_limits<int32_t>::max()};

bool is_delimiter(char c) {
  return c == ' ' || c == '.' || c == ':' || c == '\t' || c == '\n' || c == '\r';
}

// The end of a readable page followed by an unreadable one.
char* unreadable_page() {
  static char* const page_end = [] {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED || mprotect(static_cast<char*>(p) + page, page, PROT_NONE) != 0)
      std::abort();
    return static_cast<char*>(p) + page;
  }();
  return page_end;
}

// The longest phrase and the byte after it.
constexpr size_t word_window = 21;

// `available`: the word's bytes up to and with its terminating zero. The sentence loop passes
// whatever the system says is readable, which may go on past the zero: nothing there is read.
void check_reads_within(const char* word, size_t available) {
  for (int32_t category = category_qualifier; category <= category_verb; ++category)
    for (size_t readable = 0; readable <= word_window; ++readable) {
      if (!match_reads_within(category, word, readable) || readable > available) continue;
      char* cut = unreadable_page() - readable;
      std::memcpy(cut, word, readable);
      const char* end = nullptr;
      const canonical_word word_cut = match_phrase_word(category, cut, &end);
      const char* full_end = nullptr;
      if (word_cut != match_phrase_word(category, word, &full_end) ||
          (word_cut != canonical_word::none && end - cut != full_end - word))
        fail(category, "a match that reads within the readable bytes depends on them alone");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t length = strnlen(reinterpret_cast<const char*>(data), size);
  std::vector<char> buffer(data, data + length);
  buffer.push_back(0);
  const char* const text = buffer.data();
  const char* const sentinel = reinterpret_cast<const char*>(&buffer);

  for (int32_t category : categories) {
    const char* end = sentinel;
    const canonical_word word = match_phrase_word(category, text, &end);
    if (match_phrase_word(category, text, nullptr) != word) fail(category, "end is optional");
    const char* null_end = sentinel;
    if (match_phrase_word(category, nullptr, &null_end) != canonical_word::none ||
        null_end != sentinel)
      fail(category, "a null text yields nothing");

    if (word == canonical_word::none) {
      if (end != sentinel) fail(category, "end is written only on success");
      continue;
    }
    if (category < category_qualifier || category > category_verb)
      fail(category, "only categories 1 to 5 yield words");
    if (end < text || end > text + length) fail(category, "end lies inside the text");

    // The word comes from one of the category's phrases, standing after the blanks and followed
    // by the terminator or by the one delimiter that end passed.
    const char* start = text;
    while (*start != 0 && static_cast<signed char>(*start) <= 32) ++start;
    bool explained = false;
    for (const phrase_entry& entry : phrases_of(static_cast<word_category>(category))) {
      if (entry.word != word) continue;
      const size_t n = std::strlen(entry.phrase);
      if (static_cast<size_t>(text + length - start) < n || std::memcmp(start, entry.phrase, n))
        continue;
      const char* after = start + n;
      if (*after == 0 ? end == after : is_delimiter(*after) && end == after + 1) explained = true;
    }
    if (!explained) fail(category, "the end is just past a phrase of the word and its delimiter");
  }

  const char* word = text;
  while (*word != 0 && static_cast<signed char>(*word) <= 32) ++word;
  check_reads_within(word, static_cast<size_t>(text + length - word) + 1);
  return 0;
}
