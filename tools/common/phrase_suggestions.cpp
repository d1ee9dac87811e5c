// SPDX-License-Identifier: Apache-2.0
#include "phrase_suggestions.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "ascii_case.h"
#include "assistant/edit_distance.h"

namespace colorphrase::tools {

namespace {

// Works out what could be written where reading a phrase stopped, and returns each idea with the
// whole text rewritten. suggest_rewrites creates a suggestion_builder for one call; its build runs
// the specific rules first (punctuation, case, articles, comparatives, amounts), and each looks at
// the next few words and hands its idea to offer. By default offer keeps an idea only if an
// expected category then matches at the offset. Phrases close in spelling are tried only when
// those rules found nothing, and an offset at the end of the text yields hints of what to add
// instead.
bool is_plain_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool matches_any(const std::string& text, size_t offset,
                 const std::vector<word_category>& categories) {
  for (word_category category : categories) {
    // The empty qualifier phrase matches at any full stop; it says nothing about the word.
    const char* end = nullptr;
    // A match counts only if it also moved forward from the offset.
    const canonical_word word = match_phrase_word(category, text.c_str() + offset, &end);
    if (word != canonical_word::none && end != text.c_str() + offset) {
      if (category == category_qualifier) {
        const char* at = text.c_str() + offset;
        while (is_phrase_blank(*at)) ++at;
        // A qualifier match in front of '.', ':' or the end of the text is the empty phrase, so
        // the next category is tried instead.
        if (*at == '.' || *at == ':' || *at == 0) continue;
      }
      return true;
    }
  }
  return false;
}

// The next `count` blank-separated words from `offset`, joined by single spaces, and the length
// of text they span.
struct word_span {
  std::string joined;
  size_t length = 0;
  int words = 0;
};

// Stops early when the text runs out, so callers needing an exact number compare `words` with
// `count`. `length` includes leading and inner blanks but no trailing ones: "sky  blues now" with
// count 2 gives "sky blues" and length 10.
word_span next_words(const std::string& text, size_t offset, int count) {
  word_span span;
  size_t i = offset;
  while (span.words < count) {
    size_t j = i;
    while (j < text.size() && is_phrase_blank(text[j])) ++j;
    if (j == text.size()) break;
    size_t k = j;
    while (k < text.size() && !is_phrase_blank(text[k])) ++k;
    if (span.words > 0) span.joined += ' ';
    span.joined.append(text, j, k - j);
    span.length = k - offset;
    ++span.words;
    i = k;
  }
  return span;
}

// The first word at the offset, without the one delimiter the library would consume after it.
std::string strip_delimiter(std::string word) {
  if (!word.empty() && (word.back() == '.' || word.back() == ':')) word.pop_back();
  return word;
}

// How far a misspelling may be from a phrase and still be offered.
size_t allowed_distance(size_t length) { return length <= 4 ? 1 : length <= 8 ? 2 : 3; }

// Words said as many as the phrase has, one of them nothing like its counterpart: "and blues" is
// a new clause, not a misspelt "sky blues". A typo changes letters of a word, not the whole word.
bool replaces_a_word(std::string_view said, std::string_view phrase) {
  while (!said.empty() && !phrase.empty()) {
    // With no blank left, find returns npos, and min turns that into the length of the last word.
    const size_t a = std::min(said.find(' '), said.size());
    const size_t b = std::min(phrase.find(' '), phrase.size());
    if ((a == said.size()) != (b == phrase.size())) return false;  // counts differ: joined words
    const std::string_view one = said.substr(0, a), other = phrase.substr(0, b);
    // A word counts as replaced when the distance reaches the longer word's length, or exceeds
    // what the phrase's word allows: 1 up to four letters, 2 up to eight, 3 beyond.
    if (edit_distance(one, other) >= std::max(one.size(), other.size()) ||
        edit_distance(one, other) > allowed_distance(other.size()))
      return true;
    // The last word has no blank after it, so the min keeps the cut inside the view; the view is
    // then empty and the loop ends.
    said.remove_prefix(std::min(a + 1, said.size()));
    phrase.remove_prefix(std::min(b + 1, phrase.size()));
  }
  return false;
}

bool is_effect_phrase(const std::string& word) {
  for (const phrase_entry& entry : phrases_of(category_effect))
    if (word == entry.phrase) return true;
  return false;
}

// "warmer" -> "warm", "redder" -> "red", "hazier" -> "hazy", "paler" -> "pale".
std::optional<std::string> comparative_stem(const std::string& word) {
  if (word.size() < 4 || word.compare(word.size() - 2, 2, "er") != 0) return std::nullopt;
  // English spelling hides the stem, so several are built and the first one that is an effect
  // phrase wins. "redder" gives "redd", "redde" and, because of its double d, "red".
  std::vector<std::string> stems = {word.substr(0, word.size() - 2),
                                    word.substr(0, word.size() - 1)};
  if (word.size() >= 5 && word[word.size() - 3] == word[word.size() - 4])
    stems.push_back(word.substr(0, word.size() - 3));
  if (word.size() >= 5 && word[word.size() - 3] == 'i')
    stems.push_back(word.substr(0, word.size() - 3) + "y");
  for (const auto& stem : stems)
    if (is_effect_phrase(stem)) return stem;
  return std::nullopt;
}

bool contains(const std::vector<word_category>& categories, word_category category) {
  return std::find(categories.begin(), categories.end(), category) != categories.end();
}

// Holds the state of one call. Suggestions collect in found_ in the order the rules run, and build
// moves them out, so a builder serves for a single build.
class suggestion_builder {
 public:
  suggestion_builder(const std::string& text, size_t offset, std::vector<word_category> expected)
      : text_(text), offset_(offset), expected_(std::move(expected)) {
    while (offset_ < text_.size() && is_phrase_blank(text_[offset_])) ++offset_;
  }

  std::vector<phrase_suggestion> build() {
    const word_span first = next_words(text_, offset_, 1);
    if (first.words == 0) {
      missing_at_end();
      return std::move(found_);
    }
    stray_punctuation();
    lower_case();
    article(first);
    comparative(first);
    amount_before_effect(first);
    amount_synonyms();
    // A known rewrite says more than the nearest spelling.
    if (found_.empty()) nearest_phrases();
    return std::move(found_);
  }

 private:
  // Offers replacing `length` bytes at the offset, if the vocabulary then reads on.
  void offer(size_t length, const std::string& replacement, const std::string& reason,
             bool verify = true) {
    std::string rewritten = text_.substr(0, offset_) + replacement + text_.substr(offset_ + length);
    // The check reads the rewritten text at the same offset, so when a word is removed, the word
    // that moves into its place must be acceptable there.
    if (verify && !matches_any(rewritten, offset_, expected_)) return;
    const std::string replaced = text_.substr(offset_, length);
    // When two rules propose the same change to the same bytes, the first one's reason stays.
    for (const auto& known : found_)
      if (known.replacement == replacement && known.replaced == replaced) return;
    found_.push_back({replacement, replaced, reason, std::move(rewritten)});
  }

  // The sentence ended before its last word: name what may come there.
  void missing_at_end() {
    for (word_category category : expected_) {
      // A rule can be built without a verb or a qualifier, so neither is named as missing.
      if (category == category_verb || category == category_qualifier) continue;
      std::string examples;
      int shown = 0;
      for (const phrase_entry& entry : phrases_of(category)) {
        if (*entry.phrase == 0 || shown == 4) continue;
        examples += (shown++ ? ", \"" : "\"") + std::string(entry.phrase) + "\"";
      }
      // Added directly, not through offer: this is a hint without a concrete edit, so the
      // rewritten text is the text unchanged.
      found_.push_back(
          {"", "", "add " + category_with_article(category) + ", such as " + examples, text_});
    }
  }

  // "reds," or "reds!": only a blank, '.' or ':' may follow a word.
  void stray_punctuation() {
    const word_span words = next_words(text_, offset_, 4);
    for (size_t i = 0; i < words.length; ++i) {
      const char c = text_[offset_ + i];
      if (c != ',' && c != ';' && c != '!' && c != '?' && c != '"' && c != '\'' && c != ')')
        continue;
      // Replace up to the end of the word that holds the mark.
      size_t length = i;
      while (offset_ + length < text_.size() && !is_phrase_blank(text_[offset_ + length])) ++length;
      // Both `i` and `length` count from offset_, so `i` is also the mark's place in `fixed`. For
      // "reds, more", i is 4 and length 5, and "reds," becomes "reds".
      std::string fixed = text_.substr(offset_, length);
      fixed.erase(i, 1);
      const std::string reason =
          std::string("a word ends with a blank, '.' or ':', not '") + c + "'";
      offer(length, fixed, reason);
      // Only the first mark is handled, even when offer turned the result down.
      return;
    }
  }

  void lower_case() {
    const word_span words = next_words(text_, offset_, 3);
    const std::string span = text_.substr(offset_, words.length);
    const std::string lowered = ascii_lower(span);
    if (lowered == span) return;
    // Try the shortest prefix of words that reads on once lower-cased.
    for (int count = 1; count <= words.words; ++count) {
      const word_span part = next_words(text_, offset_, count);
      const std::string candidate = ascii_lower(text_.substr(offset_, part.length));
      std::string rewritten =
          text_.substr(0, offset_) + candidate + text_.substr(offset_ + part.length);
      // Checked here as well as in offer, which does not report back: a failure must let the loop
      // go on to a longer prefix.
      if (matches_any(rewritten, offset_, expected_)) {
        offer(part.length, candidate, "phrases are written in lower case");
        return;
      }
    }
  }

  void article(const word_span& first) {
    static const char* const articles[] = {"the",  "a",     "an",    "some", "my",      "our",
                                           "this", "these", "those", "that", "all the", "of"};
    const std::string word = ascii_lower(strip_delimiter(first.joined));
    for (const char* candidate : articles) {
      if (word != candidate) continue;
      // The blanks after the article go too, so the next word starts right at the offset: "the
      // reds" loses 4 bytes and becomes "reds".
      size_t length = first.length;
      while (offset_ + length < text_.size() && is_plain_blank(text_[offset_ + length])) ++length;
      offer(length, "", "articles are left out");
      return;
    }
  }

  void comparative(const word_span& first) {
    if (!contains(expected_, category_amount) && !contains(expected_, category_effect)) return;
    std::string word = first.joined;
    std::string tail;
    if (!word.empty() && (word.back() == '.' || word.back() == ':')) {
      tail = word.back();
      word.pop_back();
    }
    const auto stem = comparative_stem(ascii_lower(word));
    if (!stem) return;
    // The final '.' or ':' is left in the text and still ends the sentence: "warmer." becomes
    // "more warm.".
    const size_t length = first.length - tail.size();
    if (contains(expected_, category_amount))
      offer(length, "more " + *stem, "comparatives are written \"more " + *stem + "\"");
    else
      offer(length, *stem, "after \"more\" or \"less\" the effect is written \"" + *stem + "\"");
  }

  // "Make reds vivid.": the amount comes before the effect.
  void amount_before_effect(const word_span& first) {
    if (!contains(expected_, category_amount)) return;
    const std::string word = strip_delimiter(first.joined);
    // An effect that is itself the comparative of another effect is left to comparative, which
    // rewrites it to its stem.
    if (!is_effect_phrase(word) || comparative_stem(word)) return;
    // Length 0 inserts without replacing anything: "vivid" becomes "more vivid".
    offer(0, "more ", "an amount such as \"more\" or \"less\" comes before the effect");
  }

  void amount_synonyms() {
    if (!contains(expected_, category_amount)) return;
    static const std::pair<const char*, const char*> synonyms[] = {
        {"much more", "a lot more"},
        {"much less", "a lot less"},
        {"very much more", "a lot more"},
        {"very much less", "a lot less"},
        {"a bit more", "a little more"},
        {"a bit less", "a little less"},
        {"somewhat more", "slightly more"},
        {"somewhat less", "slightly less"},
        {"far more", "considerably more"},
        {"far less", "considerably less"},
        {"fully", "completely"},
        {"entirely", "completely"},
    };
    for (const auto& [said, meant] : synonyms) {
      // Blanks plus one gives the number of words to compare, 3 for "very much more".
      const int count =
          static_cast<int>(std::count(said, said + std::char_traits<char>::length(said), ' ')) + 1;
      const word_span words = next_words(text_, offset_, count);
      // The joined words have single spaces, so extra blanks in the text do not prevent a match,
      // while words.length still covers the bytes as written.
      if (ascii_lower(words.joined) == said) {
        offer(words.length, meant, std::string("\"") + said + "\" is written \"" + meant + "\"");
        return;
      }
    }
  }

  void nearest_phrases() {
    struct candidate {
      size_t distance;
      size_t length;
      std::string phrase;
      word_category category;
    };
    std::vector<candidate> candidates;
    for (word_category category : expected_) {
      for (const phrase_entry& entry : phrases_of(category)) {
        const std::string_view phrase = entry.phrase;
        if (phrase.empty()) continue;
        // "very dark" for "very-dark", "skintone" for "skin tone": try one word more and less.
        const int words_in_phrase =
            static_cast<int>(std::count(phrase.begin(), phrase.end(), ' ')) + 1;
        for (int count = std::max(1, words_in_phrase - 1); count <= words_in_phrase + 1; ++count) {
          const word_span words = next_words(text_, offset_, count);
          if (words.words != count) continue;
          std::string said = words.joined;
          size_t length = words.length;
          // Trailing punctuation is not part of the words being compared.
          while (!said.empty() &&
                 std::string_view(".:,;!?\"')").find(said.back()) != std::string_view::npos) {
            // The length shrinks with the word, so the punctuation stays in the text after the
            // replacement.
            said.pop_back();
            --length;
          }
          if (said.empty()) continue;
          const size_t distance = edit_distance(said, phrase);
          // Distance 0 means the words already are the phrase, so there is nothing to rewrite. A
          // distance as large as what was said means the two share next to nothing, which matters
          // for short words that the allowance alone would let through.
          if (distance == 0 || distance > allowed_distance(phrase.size()) ||
              distance >= said.size() || replaces_a_word(said, phrase))
            continue;
          candidates.push_back({distance, length, std::string(phrase), category});
        }
      }
    }
    if (candidates.empty()) return;
    // Stable, so equal distances keep the order of expected_ and, within a category, that of the
    // vocabulary.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const candidate& a, const candidate& b) { return a.distance < b.distance; });
    const size_t best = candidates.front().distance;
    int offered = 0;
    for (const auto& c : candidates) {
      // The list is sorted, so the first larger distance ends the search: with distances 1, 1 and
      // 2, only the first two are offered.
      if (c.distance != best || offered == 4) break;
      const size_t before = found_.size();
      // The phrase comes from the vocabulary of an expected category, so the check in offer is
      // switched off.
      offer(c.length, c.phrase, std::string("nearest ") + category_name(c.category), false);
      // offer may drop a duplicate, so only a grown list counts towards the limit of four.
      if (found_.size() > before) ++offered;
    }
  }

  // A reference, not a copy: the caller's text must outlive the builder.
  const std::string& text_;
  size_t offset_;
  std::vector<word_category> expected_;
  std::vector<phrase_suggestion> found_;
};

}  // namespace

std::vector<phrase_suggestion> suggest_rewrites(const std::string& text, size_t offset,
                                                const std::vector<word_category>& expected) {
  // The builder is a temporary that lasts until the end of this statement, within the lifetime of
  // the text it refers to.
  return suggestion_builder(text, offset, expected).build();
}

}  // namespace colorphrase::tools
