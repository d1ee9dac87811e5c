// SPDX-License-Identifier: Apache-2.0
#include "assistant/word_terms.h"

#include <algorithm>
#include <set>
#include <vector>

#include "common/core_interface.h"

namespace colorphrase::tools::assistant {

namespace {

// Builds one list of terms, the assistant's own followed by those made from the vocabulary's
// phrases, and finds the longest that begins a run of words. The list, its split words and the
// sorted set of known words are built together on first use and never change afterwards, so
// pointers to terms stay good. Single-word lookup goes through the same search as longer runs.
bool in_list(word_category category, std::string_view phrase) {
  for (const phrase_entry& entry : phrases_of(category))
    if (phrase == entry.phrase) return true;
  return false;
}

// Returns the table's own pointer, not the argument, so a caller may pass a temporary string.
const char* listed(word_category category, std::string_view phrase) {
  for (const phrase_entry& entry : phrases_of(category))
    if (phrase == entry.phrase) return entry.phrase;
  return nullptr;
}

// The vocabulary's own phrases as terms, so that its words are never read a second way.
std::vector<term> vocabulary_terms() {
  std::vector<term> out;
  for (const phrase_entry& entry : phrases_of(category_qualifier)) {
    const std::string_view phrase = entry.phrase;
    if (phrase.empty()) continue;
    // The order of these tests matters: a spelling of `non` becomes all_except even when it is an
    // effect too.
    if (entry.word == canonical_word::non && phrase != "non")
      out.push_back({entry.phrase, term_kind::all_except, entry.phrase});
    else if (in_list(category_effect, phrase))
      out.push_back(
          {entry.phrase, term_kind::shared_word, listed(category_effect, phrase), entry.phrase});
    else
      out.push_back({entry.phrase, term_kind::qualifier, entry.phrase});
  }
  for (const phrase_entry& entry : phrases_of(category_color_class))
    out.push_back({entry.phrase, term_kind::color_class, entry.phrase});
  for (const phrase_entry& entry : phrases_of(category_effect)) {
    const std::string_view phrase = entry.phrase;
    // Already added by the qualifier loop, as a shared word or all_except.
    if (in_list(category_qualifier, phrase)) continue;
    // "red" names the class "reds" too.
    if (const char* plural = listed(category_color_class, std::string(phrase) + "s"))
      out.push_back({entry.phrase, term_kind::color_name, entry.phrase, plural});
    else
      out.push_back({entry.phrase, term_kind::effect, entry.phrase});
  }
  return out;
}

// Cuts at each single space: "a b" gives two words, "a  b" three with an empty one in the middle,
// and empty text none.
std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t space = std::min(text.find(' ', i), text.size());
    out.emplace_back(text.substr(i, space - i));
    i = space + 1;
  }
  return out;
}

struct term_table {
  std::vector<term> terms;
  std::vector<std::vector<std::string>> words;  // of each term
  std::vector<std::string> known;

  term_table() {
    // Own terms go first because longest_term keeps the earlier of two equally long matches.
    terms.assign(own_terms().begin(), own_terms().end());
    for (const term& t : vocabulary_terms()) terms.push_back(t);
    std::set<std::string> all;
    for (const term& t : terms) {
      words.push_back(split_words(t.said));
      all.insert(words.back().begin(), words.back().end());
    }
    // The set leaves the words sorted and without duplicates, as the binary search in
    // is_known_word needs.
    known.assign(all.begin(), all.end());
  }
};

const term_table& table() {
  static const term_table built;
  return built;
}

}  // namespace

std::optional<term_match> longest_term(std::span<const std::string_view> words) {
  const term_table& all = table();
  std::optional<term_match> best;
  for (size_t i = 0; i < all.terms.size(); ++i) {
    const auto& needed = all.words[i];
    // Only a strictly longer term replaces the best: after a match of two words, other two-word
    // terms are passed over.
    if (needed.size() > words.size() || (best && needed.size() <= best->count)) continue;
    if (std::equal(needed.begin(), needed.end(), words.begin()))
      best = {&all.terms[i], needed.size()};
  }
  return best;
}

const term* lookup_term(std::string_view word) {
  const std::string_view one[] = {word};
  const auto found = longest_term(one);
  return found ? found->t : nullptr;
}

std::span<const std::string> known_words() { return table().known; }

bool is_known_word(std::string_view word) {
  const auto& known = table().known;
  return std::binary_search(known.begin(), known.end(), word);
}

}  // namespace colorphrase::tools::assistant
