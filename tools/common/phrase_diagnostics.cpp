/*
 * Explains how a phrase was read and, where reading failed, what could be written instead.
 * explain_phrase runs read_phrase_rules over its own copy of the text, and record_turn turns the
 * reports into sentences with byte offsets. If reading stopped or a sentence built no rule, the
 * first such place decides the expected word categories, the caret lines and the suggestions, in
 * that order, since the suggestions are checked against the expected categories. The text, JSON
 * and summary functions only read the finished phrase_explanation.
 */
#include "phrase_diagnostics.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <span>
#include <string_view>

#include "common/core_interface.h"

namespace colorphrase::tools {

namespace {

// The bytes the library passes over before a word: 1 to 32 and, read as signed, 128 up.
bool is_library_blank(char c) { return c != 0 && static_cast<signed char>(c) <= 32; }
bool is_plain_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string word_text(canonical_word word) {
  const char* text = describe_word(word).text;
  return text != nullptr ? text : "";
}

// Without a precision argument to_chars writes the shortest form that reads back as the same
// float, which fits easily in 32 bytes, so the error code is not looked at.
std::string format_float(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Bytes from 128 up count as library blanks, so trailing non-ASCII characters go as well as
// spaces. A zero byte is no blank and stops the trimming.
std::string trim_right(std::string_view text) {
  while (!text.empty() && is_library_blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// Travels through the void context pointer of read_phrase_rules to record_turn. base must be the
// start of the very buffer being read, because offsets are found by subtracting it from the
// report's pointers.
struct collector {
  const char* base;
  phrase_explanation* out;
};

void record_turn(const sentence_report& report, void* context) {
  auto& into = *static_cast<collector*>(context);
  // A turn that recognised nothing is where reading stops, not a sentence.
  if (report.end == report.start) return;
  sentence_explanation sentence;
  sentence.start = static_cast<size_t>(report.start - into.base);
  sentence.end = static_cast<size_t>(report.end - into.base);
  sentence.text = trim_right(std::string_view(report.start, report.end - report.start));
  // A stray '.' or ':' reads as an empty qualifier and nothing more: punctuation, not a sentence.
  if (report.verb == canonical_word::none && report.color_class == canonical_word::none &&
      (sentence.text == "." || sentence.text == ":"))
    return;
  sentence.verb = report.verb;
  sentence.qualifier = report.qualifier;
  sentence.color_class = report.color_class;
  sentence.amount = report.amount;
  sentence.effect = report.effect;
  // Either a rule was built or missing is set, never neither: describe_sentence and problems_text
  // dereference missing without a test whenever rule_built is false. The strength is copied
  // because explain_phrase releases the rule list soon after.
  if (report.rule != nullptr) {
    sentence.rule_built = true;
    sentence.strength = report.rule->strength;
  } else if (report.color_class == canonical_word::none) {
    sentence.missing = category_color_class;
  } else if (report.amount == canonical_word::none) {
    sentence.missing = category_amount;
  } else {
    sentence.missing = category_effect;
  }
  into.out->sentences.push_back(std::move(sentence));
}

// What the loop would have taken at `offset`, given the sentence that ended there (if any).
std::vector<word_category> expected_at(const phrase_explanation& explanation, size_t offset) {
  // Only a sentence that ends exactly at the offset and lacks a word can be continued there; if
  // several do, the last one counts.
  const sentence_explanation* previous = nullptr;
  for (const auto& sentence : explanation.sentences)
    if (sentence.end == offset && sentence.missing) previous = &sentence;
  // With no sentence to continue, a new one may start, and it can open with a verb, a qualifier or
  // directly with a colour class.
  if (previous == nullptr) return {category_verb, category_qualifier, category_color_class};
  switch (*previous->missing) {
    case category_color_class:
      // A sentence still waiting for its class can take a qualifier first, unless it already has
      // one.
      if (previous->qualifier == canonical_word::none)
        return {category_color_class, category_qualifier};
      return {category_color_class};
    case category_amount:
      return {category_amount};
    default:
      return {category_effect};
  }
}

// True if a phrase of one of the categories begins at the offset, after blanks. The offset may
// equal the text's length but not exceed it, as the text is read there as a C string.
bool matches_any(const std::string& text, size_t offset,
                 const std::vector<word_category>& categories) {
  for (word_category category : categories) {
    // The empty qualifier phrase matches at any full stop; it says nothing about the word.
    const char* end = nullptr;
    const canonical_word word = match_phrase_word(category, text.c_str() + offset, &end);
    if (word != canonical_word::none && end != text.c_str() + offset) {
      if (category == category_qualifier) {
        // A qualifier match that sees only '.', ':' or the end after the blanks is the empty
        // phrase, so the next category is tried. The blank loop cannot pass the terminator, since
        // zero is not a library blank.
        const char* at = text.c_str() + offset;
        while (is_library_blank(*at)) ++at;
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
  // Counted from the offset, with the blanks before the first word but not those after the last:
  // two words of "  a  bc d" from 0 give joined "a bc" and length 7. It measures the original
  // bytes, so it can be larger than joined.
  size_t length = 0;
  int words = 0;
};

word_span next_words(const std::string& text, size_t offset, int count) {
  word_span span;
  size_t i = offset;
  while (span.words < count) {
    size_t j = i;
    while (j < text.size() && is_library_blank(text[j])) ++j;
    // Running out of text ends the search early, so callers that need exactly count words have to
    // compare the words field.
    if (j == text.size()) break;
    size_t k = j;
    while (k < text.size() && !is_library_blank(text[k])) ++k;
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

// Levenshtein distance in bytes, kept in a single row: before step i, row[j] is the distance from
// the first i - 1 bytes of a to the first j of b. "vivd" to "vivid" is 1, one insertion.
size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, because the next column needs the previous row's value as
      // its diagonal.
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// How far a misspelling may be from a phrase and still be offered.
size_t allowed_distance(size_t length) { return length <= 4 ? 1 : length <= 8 ? 2 : 3; }

// Changes ASCII letters only, so the byte length stays the same and offsets into the text remain
// valid for the result.
std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool is_effect_phrase(const std::string& word) {
  for (const phrase_entry& entry : phrases_of(category_effect))
    if (word == entry.phrase) return true;
  return false;
}

// "warmer" -> "warm", "redder" -> "red", "hazier" -> "hazy", "paler" -> "pale".
std::optional<std::string> comparative_stem(const std::string& word) {
  if (word.size() < 4 || word.compare(word.size() - 2, 2, "er") != 0) return std::nullopt;
  // These are only candidates; a stem counts when the effect vocabulary holds it, so an ordinary
  // word ending in "er" usually yields nothing. The plain cuts are tried first, then the doubled
  // letter, then "i" to "y".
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

// Collects rewrites for one place in the text. Each rule looks at the words from offset_ and hands
// its idea to offer, which checks it and drops repeats. The text is held by reference and must
// outlive the builder, and build moves the results out, so it is meant to be called once.
class suggestion_builder {
 public:
  suggestion_builder(const std::string& text, size_t offset, std::vector<word_category> expected)
      : text_(text), offset_(offset), expected_(std::move(expected)) {
    while (offset_ < text_.size() && is_library_blank(text_[offset_])) ++offset_;
  }

  std::vector<phrase_suggestion> build() {
    const word_span first = next_words(text_, offset_, 1);
    // After the constructor skipped the blanks, no word means the text has ended: there is nothing
    // to replace, only something to add.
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
    // A length of 0 makes this an insertion and an empty replacement a deletion. The whole text is
    // rebuilt so that matches_any sees the new words in their real surroundings, including the
    // delimiter after them.
    std::string rewritten = text_.substr(0, offset_) + replacement + text_.substr(offset_ + length);
    if (verify && !matches_any(rewritten, offset_, expected_)) return;
    const std::string replaced = text_.substr(offset_, length);
    // Different rules, or a phrase found in two categories, can arrive at the same edit; the first
    // one keeps its reason.
    for (const auto& known : found_)
      if (known.replacement == replacement && known.replaced == replaced) return;
    found_.push_back({replacement, replaced, reason, std::move(rewritten)});
  }

  // The sentence ended before its last word: name what may come there.
  void missing_at_end() {
    for (word_category category : expected_) {
      // A verb or a qualifier is not what a sentence lacks, as record_turn names only class,
      // amount or effect as missing, so only those are proposed.
      if (category == category_verb || category == category_qualifier) continue;
      std::string examples;
      int shown = 0;
      for (const phrase_entry& entry : phrases_of(category)) {
        // Passes over an empty phrase, which would show as "", and stops adding after four
        // examples.
        if (*entry.phrase == 0 || shown == 4) continue;
        examples += (shown++ ? ", \"" : "\"") + std::string(entry.phrase) + "\"";
      }
      // With both replaced and replacement empty this is advice, not an edit; problems_text then
      // prints the reason alone, and the rewritten text is the unchanged one.
      found_.push_back({"", "",
                        std::string("add ") + article_for(category) + " " +
                            category_name(category) + ", such as " + examples,
                        text_});
    }
  }

  static const char* article_for(word_category category) {
    return category == category_amount || category == category_effect ? "an" : "a";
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
      while (offset_ + length < text_.size() && !is_library_blank(text_[offset_ + length]))
        ++length;
      std::string fixed = text_.substr(offset_, length);
      fixed.erase(i, 1);
      const std::string reason =
          std::string("a word ends with a blank, '.' or ':', not '") + c + "'";
      offer(length, fixed, reason);
      // Only the first mark is handled, even if offer refused the result; a later one comes up
      // when the corrected text is explained again.
      return;
    }
  }

  void lower_case() {
    const word_span words = next_words(text_, offset_, 3);
    const std::string span = text_.substr(offset_, words.length);
    const std::string lowered = lower(span);
    if (lowered == span) return;
    // Try the shortest prefix of words that reads on once lower-cased.
    for (int count = 1; count <= words.words; ++count) {
      const word_span part = next_words(text_, offset_, count);
      const std::string candidate = lower(text_.substr(offset_, part.length));
      std::string rewritten =
          text_.substr(0, offset_) + candidate + text_.substr(offset_ + part.length);
      // Tested here although offer tests it too, because offer returns nothing and the loop has to
      // know whether to go on to a longer prefix.
      if (matches_any(rewritten, offset_, expected_)) {
        offer(part.length, candidate, "phrases are written in lower case");
        return;
      }
    }
  }

  void article(const word_span& first) {
    static const char* const articles[] = {"the",  "a",     "an",    "some", "my",      "our",
                                           "this", "these", "those", "that", "all the", "of"};
    const std::string word = lower(strip_delimiter(first.joined));
    for (const char* candidate : articles) {
      if (word != candidate) continue;
      // The blanks after the article go with it, so "the reds" loses 4 bytes and "reds" starts at
      // the offset. Only plain blanks are taken: a non-ASCII byte is a blank to the library but
      // may belong to the next word.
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
    // The delimiter is set aside and left in the text, because it ends the sentence: for "warmer."
    // the stem is sought for "warmer" and length is 7 - 1 = 6.
    if (!word.empty() && (word.back() == '.' || word.back() == ':')) {
      tail = word.back();
      word.pop_back();
    }
    const auto stem = comparative_stem(lower(word));
    if (!stem) return;
    const size_t length = first.length - tail.size();
    // Where an amount is still expected, the comparative stands for amount and effect together and
    // becomes "more warm". Where only the effect is left, the amount has been read already and a
    // second "more" would be wrong.
    if (contains(expected_, category_amount))
      offer(length, "more " + *stem, "comparatives are written \"more " + *stem + "\"");
    else
      offer(length, *stem, "after \"more\" or \"less\" the effect is written \"" + *stem + "\"");
  }

  // "Make reds vivid.": the amount comes before the effect.
  void amount_before_effect(const word_span& first) {
    if (!contains(expected_, category_amount)) return;
    const std::string word = strip_delimiter(first.joined);
    // An effect that is also the comparative of another effect is left to comparative, which
    // otherwise would be joined by a contradictory "more" in front of the same word.
    if (!is_effect_phrase(word) || comparative_stem(word)) return;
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
      // The number of words to fetch is the number of spaces plus one: "very much more" has two
      // spaces, so three words. next_words joins them with single spaces, so wider gaps in the
      // text still compare equal.
      const int count =
          static_cast<int>(std::count(said, said + std::char_traits<char>::length(said), ' ')) + 1;
      const word_span words = next_words(text_, offset_, count);
      if (lower(words.joined) == said) {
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
        // A two-word phrase is compared with one, two and three words of the text, a one-word
        // phrase with one and two.
        for (int count = std::max(1, words_in_phrase - 1); count <= words_in_phrase + 1; ++count) {
          const word_span words = next_words(text_, offset_, count);
          // Near the end of the text next_words returns fewer words, which a smaller count has
          // already compared.
          if (words.words != count) continue;
          std::string said = words.joined;
          size_t length = words.length;
          // Trailing punctuation is not part of the words being compared.
          while (!said.empty() &&
                 std::string_view(".:,;!?\"')").find(said.back()) != std::string_view::npos) {
            said.pop_back();
            // said and the measured span end on the same byte, so both shrink together and the
            // punctuation stays in the text after the replacement.
            --length;
          }
          if (said.empty()) continue;
          const size_t distance = edit_distance(said, phrase);
          // Distance 0 is no misspelling. A distance as large as the word itself means nothing of
          // it need survive, so very short words are not matched to unrelated phrases.
          if (distance == 0 || distance > allowed_distance(phrase.size()) ||
              distance >= said.size())
            continue;
          candidates.push_back({distance, length, std::string(phrase), category});
        }
      }
    }
    if (candidates.empty()) return;
    // Stable, so equal distances keep the order of the expected categories and of the vocabulary,
    // and the output is the same on each run.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const candidate& a, const candidate& b) { return a.distance < b.distance; });
    const size_t best = candidates.front().distance;
    int offered = 0;
    for (const auto& c : candidates) {
      if (c.distance != best || offered == 4) break;
      const size_t before = found_.size();
      // The check is off here: the replacement is itself a phrase of an expected category.
      offer(c.length, c.phrase, std::string("nearest ") + category_name(c.category), false);
      // offer may drop a repeat without saying so; counting the growth of found_ keeps such
      // repeats from using up the four places.
      if (found_.size() > before) ++offered;
    }
  }

  const std::string& text_;
  size_t offset_;
  std::vector<word_category> expected_;
  std::vector<phrase_suggestion> found_;
};

// The line holding `offset`, and a caret under it; long lines are cut around the offset.
std::vector<std::string> caret_display(const std::string& text, size_t offset) {
  // The search starts one byte before the offset, so a newline at the offset itself ends this line
  // and does not start it. Offset 0 has nothing before it and is handled apart.
  size_t line_start = text.rfind('\n', offset == 0 ? 0 : offset - 1);
  line_start = (line_start == std::string::npos || offset == 0) ? 0 : line_start + 1;
  size_t line_end = text.find('\n', offset);
  if (line_end == std::string::npos) line_end = text.size();
  std::string line;
  size_t column = 0;
  for (size_t i = line_start; i < line_end; ++i) {
    const char c = text[i];
    if (c == '\r') continue;
    // Columns count characters, not bytes, so UTF-8 continuation bytes add none. Dropping '\r' and
    // writing a tab as one space keeps each counted character one column wide for the caret.
    const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    if (i < offset && !continuation) ++column;
    line += (c == '\t') ? ' ' : c;
  }
  constexpr size_t window = 100;
  std::string prefix;
  if (column > window - 20) {
    // Keep the caret visible: drop whole characters from the front.
    size_t drop = column - (window - 40);
    size_t byte = 0;
    size_t dropped = 0;
    // Each step removes a lead byte and its continuation bytes, so the cut never splits a UTF-8
    // character.
    while (byte < line.size() && dropped < drop) {
      ++byte;
      while (byte < line.size() && (static_cast<unsigned char>(line[byte]) & 0xC0) == 0x80) ++byte;
      ++dropped;
    }
    line = "..." + line.substr(byte);
    column = column - dropped + 3;
  }
  return {line, std::string(column, ' ') + "^"};
}

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because where char is signed a byte from 0x80 up would compare as below 0x20 and
    // be printed with its sign extended, overflowing the four hex digits.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Valid UTF-8 passes as it is; any other byte is taken as Latin-1.
      size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
      // A lead byte of 0xC0 or 0xC1 could only start an overlong form and one above 0xF4 lies
      // beyond Unicode, so neither passes. The length is tested first, which keeps the loop below
      // inside the text.
      bool valid = length > 0 && i + length <= text.size() && c >= 0xC2 && c <= 0xF4;
      for (size_t k = 1; valid && k < length; ++k)
        valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
      if (valid) {
        out.append(text.substr(i, length));
        // The loop's own ++i accounts for the remaining byte of the sequence.
        i += length - 1;
      } else {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
        out += buffer;
      }
    }
  }
  out += '"';
}

// A JSON array of strings, one per item, each given by `text_of`.
template <class Items, class TextOf>
void append_json_strings(std::string& out, const Items& items, TextOf text_of) {
  out += '[';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    // A string returned by text_of is a temporary that lives until this call ends, long enough for
    // the view taken of it.
    append_json_string(out, text_of(items[i]));
  }
  out += ']';
}

void append_json_word(std::string& out, canonical_word word) {
  if (word == canonical_word::none)
    out += "null";
  else
    append_json_string(out, word_text(word));
}

// "a colour class", "an amount", "an effect".
std::string article_name(word_category category) {
  const bool vowel = category == category_amount || category == category_effect;
  return std::string(vowel ? "an " : "a ") + category_name(category);
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string describe_sentence(const sentence_explanation& s) {
  std::string line;
  if (s.qualifier == canonical_word::none)
    line += "qualifier \"all\" (default)";
  else
    line += "qualifier " + quoted(word_text(s.qualifier));
  if (s.color_class != canonical_word::none) line += ", class " + quoted(word_text(s.color_class));
  if (s.amount != canonical_word::none) line += ", amount " + quoted(word_text(s.amount));
  if (s.effect != canonical_word::none) line += ", effect " + quoted(word_text(s.effect));
  if (s.rule_built)
    line += "; strength " + format_float(s.strength);
  else
    line += std::string("; no rule: needs ") + article_name(*s.missing);
  return line;
}

}  // namespace

// These names appear in the readable text and as values in the JSON, so changing one changes both
// outputs.
const char* category_name(word_category category) {
  switch (category) {
    case category_qualifier:
      return "qualifier";
    case category_color_class:
      return "colour class";
    case category_amount:
      return "amount";
    case category_effect:
      return "effect";
    case category_verb:
      return "verb";
  }
  return "word";
}

// A text without any sentence that was read to its end is ok, since there is no sentence to fail.
bool phrase_explanation::ok() const {
  if (!fully_read) return false;
  for (const auto& sentence : sentences)
    if (!sentence.rule_built) return false;
  return true;
}

phrase_explanation explain_phrase(const std::string& text) {
  phrase_explanation explanation;
  explanation.text = text;
  // The library reads up to the first zero byte, as a host's C string would end there.
  const std::string& own = explanation.text;
  // Taken from the copy inside the explanation, which must not change while pointers into it are
  // in use. What is kept afterwards are offsets, which stay valid when the explanation is
  // returned.
  const char* base = own.c_str();
  const char* host = base;
  collector into{base, &explanation};
  rule_list* rules = read_phrase_rules(host, record_turn, &into);
  for (const auto& sentence : explanation.sentences)
    if (sentence.rule_built) ++explanation.rule_count;
  release_rule_list(rules);

  // read_phrase_rules moves host: null means the whole text was read, anything else is the place
  // where reading stopped.
  explanation.fully_read = host == nullptr;
  std::optional<size_t> caret;
  if (!explanation.fully_read) {
    explanation.stop_offset = static_cast<size_t>(host - base);
    caret = explanation.stop_offset;
  } else {
    // Only the first sentence without a rule gets a caret and suggestions, and only if reading did
    // not stop; a stop takes precedence.
    for (const auto& sentence : explanation.sentences)
      if (!sentence.rule_built) {
        caret = sentence.end;
        break;
      }
  }
  if (caret) {
    // Past the blanks, where the word the loop looked at begins.
    size_t at = *caret;
    while (at < own.size() && own[at] != 0 && is_library_blank(own[at])) ++at;
    // Needs the position before the blanks were skipped, since expected_at compares it with
    // sentence.end; passing at would miss the sentence to be continued. The display and the
    // suggestions use the start of the word instead.
    explanation.expected = expected_at(explanation, *caret);
    explanation.caret_lines = caret_display(own, at);
    explanation.suggestions = suggestion_builder(own, at, explanation.expected).build();
    // Moved to the word itself for the messages. It stays empty when only a word is missing, which
    // is how problems_text tells the two cases apart.
    if (explanation.stop_offset) explanation.stop_offset = at;
  }
  return explanation;
}

namespace {

std::string expected_list(const std::vector<word_category>& expected) {
  std::string out;
  for (size_t i = 0; i < expected.size(); ++i) {
    // Three categories read "a verb, a qualifier or a colour class": a comma before the second,
    // "or" before the last.
    if (i > 0) out += i + 1 == expected.size() ? " or " : ", ";
    out += article_name(expected[i]);
  }
  return out;
}

std::string first_word_at(const std::string& text, size_t offset) {
  size_t end = offset;
  while (end < text.size() && !is_library_blank(text[end])) ++end;
  return text.substr(offset, end - offset);
}

}  // namespace

namespace {

std::string problems_text(const phrase_explanation& e, const std::string& prefix,
                          bool with_sentences) {
  std::string out;
  for (size_t i = 0; with_sentences && i < e.sentences.size(); ++i) {
    const auto& s = e.sentences[i];
    if (s.rule_built) continue;
    out += prefix + "sentence " + std::to_string(i + 1) + " \"" + s.text +
           "\" built no rule: " + article_name(*s.missing) + " is missing\n";
  }
  // explain_phrase fills the caret lines exactly when it found a problem, so their absence means
  // nothing more is to be told.
  if (e.caret_lines.empty()) return out;
  if (e.stop_offset) {
    const std::string word = first_word_at(e.text, *e.stop_offset);
    out += prefix + "not understood at offset " + std::to_string(*e.stop_offset) + ": \"" + word +
           "\"; reading stopped there";
  } else {
    out += prefix + "a word is missing here";
  }
  if (!e.expected.empty()) out += " (expected " + expected_list(e.expected) + ")";
  out += "\n";
  // Both lines get the same two spaces and no prefix, so the caret stays under its character
  // whatever the prefix.
  for (const auto& line : e.caret_lines) out += "  " + line + "\n";
  for (const auto& s : e.suggestions) {
    out += prefix + "suggestion: ";
    // Which of the two texts is empty tells the kind of suggestion: both for plain advice, only
    // the replacement for a deletion, only the replaced text for an insertion, neither for a
    // substitution.
    if (s.replaced.empty() && s.replacement.empty())
      out += s.reason + "\n";
    else if (s.replacement.empty())
      out +=
          "leave out \"" + trim_right(s.replaced) + "\" (" + s.reason + "): " + s.rewritten + "\n";
    else if (s.replaced.empty())
      out +=
          "insert \"" + trim_right(s.replacement) + "\" (" + s.reason + "): " + s.rewritten + "\n";
    else
      out += "\"" + s.replaced + "\" -> \"" + s.replacement + "\" (" + s.reason +
             "): " + s.rewritten + "\n";
  }
  return out;
}

}  // namespace

std::string format_problems_text(const phrase_explanation& e, const std::string& prefix) {
  return problems_text(e, prefix, true);
}

std::string format_explanation_text(const phrase_explanation& e) {
  std::string out;
  if (e.sentences.empty() && e.fully_read) out += "the text holds no sentence\n";
  for (size_t i = 0; i < e.sentences.size(); ++i) {
    const auto& s = e.sentences[i];
    out += std::to_string(i + 1) + ". \"" + s.text + "\": " + describe_sentence(s) + "\n";
  }
  // The sentence lines above already say which word each one lacks.
  out += problems_text(e, "", false);
  out += summarize_explanation(e) + "\n";
  return out;
}

std::string format_explanation_json(const phrase_explanation& e) {
  std::string out = "{\n  \"text\": ";
  append_json_string(out, e.text);
  out += ",\n  \"ok\": ";
  out += e.ok() ? "true" : "false";
  out += ",\n  \"fully_read\": ";
  out += e.fully_read ? "true" : "false";
  out += ",\n  \"rule_count\": " + std::to_string(e.rule_count);
  out += ",\n  \"stop_offset\": ";
  out += e.stop_offset ? std::to_string(*e.stop_offset) : "null";
  out += ",\n  \"sentences\": [";
  for (size_t i = 0; i < e.sentences.size(); ++i) {
    const auto& s = e.sentences[i];
    // The comma is written before each item but the first, so none is left hanging at the end of
    // the array.
    out += i ? ",\n    {" : "\n    {";
    out += "\"start\": " + std::to_string(s.start) + ", \"end\": " + std::to_string(s.end);
    out += ", \"text\": ";
    append_json_string(out, s.text);
    out += ", \"verb\": ";
    append_json_word(out, s.verb);
    // Without a qualifier of its own a sentence concerns all colours.
    out += ", \"qualifier\": ";
    append_json_word(out, s.qualifier == canonical_word::none ? canonical_word::all : s.qualifier);
    out += ", \"qualifier_given\": ";
    // Keeps apart a written "all" and the default one, which the qualifier value above shows
    // alike.
    out += s.qualifier != canonical_word::none ? "true" : "false";
    out += ", \"color_class\": ";
    append_json_word(out, s.color_class);
    out += ", \"amount\": ";
    append_json_word(out, s.amount);
    out += ", \"effect\": ";
    append_json_word(out, s.effect);
    out += ", \"rule\": ";
    out += s.rule_built ? "true" : "false";
    out += ", \"strength\": ";
    out += s.rule_built ? format_float(s.strength) : "null";
    out += ", \"missing\": ";
    if (s.missing)
      append_json_string(out, category_name(*s.missing));
    else
      out += "null";
    out += "}";
  }
  out += e.sentences.empty() ? "]" : "\n  ]";
  out += ",\n  \"expected\": ";
  append_json_strings(out, e.expected, [](word_category c) { return category_name(c); });
  out += ",\n  \"caret\": ";
  append_json_strings(out, e.caret_lines, [](const std::string& line) { return line; });
  out += ",\n  \"suggestions\": [";
  for (size_t i = 0; i < e.suggestions.size(); ++i) {
    const auto& s = e.suggestions[i];
    out += i ? ",\n    {" : "\n    {";
    out += "\"replaced\": ";
    append_json_string(out, s.replaced);
    out += ", \"replacement\": ";
    append_json_string(out, s.replacement);
    out += ", \"reason\": ";
    append_json_string(out, s.reason);
    out += ", \"rewritten\": ";
    append_json_string(out, s.rewritten);
    out += "}";
  }
  out += e.suggestions.empty() ? "]" : "\n  ]";
  out += "\n}\n";
  return out;
}

std::string summarize_explanation(const phrase_explanation& e) {
  std::string out = std::to_string(e.rule_count) + (e.rule_count == 1 ? " rule" : " rules");
  size_t broken = 0;
  for (const auto& s : e.sentences)
    if (!s.rule_built) ++broken;
  if (broken > 0)
    out += ", " + std::to_string(broken) + (broken == 1 ? " sentence" : " sentences") +
           " without a rule";
  if (e.stop_offset) {
    // Quotes the rest of the line at most: it is cut at the first line break, then to 24 bytes,
    // and the dots appear only for the second cut.
    std::string rest = e.text.substr(*e.stop_offset);
    const size_t newline = rest.find_first_of("\r\n");
    if (newline != std::string::npos) rest.resize(newline);
    const bool cut = rest.size() > 24;
    if (cut) rest.resize(24);
    out += "; stopped at offset " + std::to_string(*e.stop_offset) + ": \"" + rest +
           (cut ? "...\"" : "\"");
  } else if (broken == 0) {
    // Said only when reading reached the end and no sentence lacks a rule, the same condition that
    // ok tests.
    out += "; all understood";
  }
  return out;
}

}  // namespace colorphrase::tools
