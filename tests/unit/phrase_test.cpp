// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <set>
#include <string>

#include "colour/class_weights.h"
#include "colour/effect_operators.h"
#include "colour/qualifier_weights.h"
#include "phrase/canonical_word.h"
#include "phrase/match_phrase_word.h"
#include "phrase/phrase_lists.h"

namespace colorphrase {

// Lets failures name the word instead of dumping its byte.
void PrintTo(canonical_word word, std::ostream* os) {
  // The text pointer can be null, and inserting a null char pointer into a stream is undefined, so
  // the word "none" is printed in its place.
  const char* text = describe_word(word).text;
  *os << (text != nullptr ? text : "none");
}

namespace {

using enum canonical_word;

// Plain int32_t rather than word_category, so that the tables can mix these with values outside
// the enumeration such as 0, 6, -1 or 256 + Q. Calls to phrases_of cast back.
constexpr int32_t Q = category_qualifier;
constexpr int32_t C = category_color_class;
constexpr int32_t A = category_amount;
constexpr int32_t E = category_effect;
constexpr int32_t V = category_verb;
// The generated tests loop over this array, so a category left out here would go unchecked by them
// without any failure.
constexpr int32_t all_categories[] = {Q, C, A, E, V};

// Negative because 0 is a real result: the empty qualifier phrase on an empty text matches with
// its end at offset 0.
constexpr int no_match = -1;

// Shows control and high bytes as escapes so a failing case can be read.
std::string show(const std::string& text) {
  std::string out = "\"";
  // The unsigned type matters twice: bytes from 128 up must compare as large numbers, and %02X
  // must print two digits. A signed 0xA0 would be widened to a negative int and printed as
  // FFFFFFA0.
  for (unsigned char c : text) {
    if (c >= 33 && c < 127 && c != '"') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += ' ';
    } else {
      // An escape takes four characters and the terminating null, so eight bytes are enough.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out + "\"";
}

// What one matcher call produced, in a form that can be compared with a table row.
struct outcome {
  canonical_word word;
  int end;  // offset from the text passed in, or no_match when `end` was left untouched
};

// Runs the matcher with `end` preset to a sentinel, so an unwanted write shows up as an offset.
outcome run(int32_t category, const char* text) {
  // An object of its own, so its address cannot be a position within the text. The check below
  // compares addresses, not the characters they point to.
  static const char sentinel = 0;
  const char* end = &sentinel;
  canonical_word word = match_phrase_word(category, text, &end);
  // The subtraction is done only when the matcher has moved `end`. With a null text and an
  // untouched `end` there is thus no pointer arithmetic on null.
  return {word, end == &sentinel ? no_match : static_cast<int>(end - text)};
}

// `end` counts bytes from the start of `text`, with skipped blanks and the consumed delimiter
// included. A null text cannot go through here, since a std::string cannot be built from one; that
// case calls run directly.
void expect_match(int32_t category, const std::string& text, canonical_word word, int end,
                  const char* why = "") {
  outcome got = run(category, text.c_str());
  EXPECT_EQ(got.word, word) << "category " << category << " on " << show(text) << " " << why;
  EXPECT_EQ(got.end, end) << "category " << category << " on " << show(text) << " " << why;
}

// The signed cast puts bytes 128..255 below zero and so among the blanks: 0xA0 becomes -96, while
// 0x7F stays 127 and is not blank. Zero is excluded because it ends the text.
bool is_blank(char c) { return c != 0 && static_cast<signed char>(c) <= 32; }

// ---------------------------------------------------------------------------------------------
// Every phrase of every list, generated from the lists themselves.

const std::string delimiters[] = {" ", ".", ":", "\t", "\n", "\r", ""};  // "" = end of text

// Builds prefix, phrase and delimiters for each combination and works out the end position from
// their lengths, so phrases added to a list are covered without a new case here.
TEST(MatchPhraseWord, EveryPhraseFollowedByEachDelimiter) {
  // Blank bytes before a word are passed over, including 1..31 and 128..255.
  const std::string prefixes[] = {"", "  \t\n\r\x01\x1F\x80\xA0\xFF"};
  for (int32_t category : all_categories) {
    for (const phrase_entry& entry : phrases_of(static_cast<word_category>(category))) {
      for (const std::string& prefix : prefixes) {
        for (const std::string& delimiter : delimiters) {
          // The delimiter twice: exactly one is consumed.
          std::string text = prefix + entry.phrase + delimiter + delimiter;
          // For the ten-byte prefix, "reds" and "." this gives 10 + 4 + 1 = 15, and the second
          // full stop is left unread. At the end of the text there is nothing to consume, so
          // nothing is added.
          int expected_end = static_cast<int>(prefix.size() + std::strlen(entry.phrase)) +
                             (delimiter.empty() ? 0 : 1);
          // The empty phrase: blank delimiters are skipped ahead of it, so it matches at the end.
          if (entry.phrase[0] == 0 && is_blank(delimiter[0])) {
            // With no prefix and a space as delimiter the text is two spaces and the end is 2,
            // where the sum above gives 1. For the "" delimiter, delimiter[0] is the terminating
            // null, which is_blank rejects, so the sum stands.
            expected_end = static_cast<int>(text.size());
          }
          expect_match(category, text, entry.word, expected_end);
        }
      }
    }
  }
}

// Being skipped ahead of a word and ending a word are separate rules: 0xA0 or 0x0B may precede a
// phrase but does not close one.
TEST(MatchPhraseWord, EveryPhraseFollowedByANonDelimiterFails) {
  // Comma, semicolon and friends, letters, 127, and bytes that are blank but no delimiter.
  const std::string non_delimiters[] = {"-", ",", ";",    "!",    "?",    "\"",   "'",    "x",
                                        "A", "s", "\x7F", "\xA0", "\x0B", "\x0C", "\x01", "\xFF"};
  // Cases where a shorter entry legitimately wins: its text is followed by a space.
  struct shorter_match {
    // A row names the phrase under test and the result expected in its place. For "all colors
    // except-" the long phrase fails at the hyphen, then "all" matches with its space: 3 + 1 = 4.
    // The byte added at the end is not reached, so one row serves for each of them.
    int32_t category;
    const char* phrase;
    canonical_word word;
    int end;
  };
  const shorter_match shorter[] = {
      {Q, "all colors except", all, 4},
      {Q, "all except", all, 4},
  };
  for (int32_t category : all_categories) {
    for (const phrase_entry& entry : phrases_of(static_cast<word_category>(category))) {
      for (const std::string& bad : non_delimiters) {
        std::string text = entry.phrase + bad;
        // Failure is the default; the two blocks below replace it for the exceptions.
        outcome expected{none, no_match};
        if (entry.phrase[0] == 0) {
          // Alone, a blank byte is passed over and the empty phrase meets the end of the text.
          if (is_blank(bad[0])) expected = {all, 1};
        }
        for (const shorter_match& s : shorter) {
          // The texts are compared by content, as equal literals in two places need not share an
          // address.
          if (s.category == category && std::strcmp(s.phrase, entry.phrase) == 0) {
            expected = {s.word, s.end};
          }
        }
        expect_match(category, text, expected.word, expected.end);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Single cases.

struct match_case {
  int32_t category;
  const char* text;
  canonical_word word;
  int end;
  // Printed after the text when the row fails; empty where the text speaks for itself.
  const char* why;
};

// The end includes blanks skipped in front and one delimiter: "  light reds" gives 2 + 5 + 1 = 8.
// Rows that expect none carry no_match, which also demands that `end` was not written. The
// category is part of the case, since one text can yield different words: "vivid" is vivid as a
// qualifier and vibrant as an effect.
const match_case cases[] = {
    // Blank skip and the end position.
    {Q, "  light reds", light, 8, "end at the r of reds"},
    {Q, "\xA0light", light, 6, "160 is blank"},
    {Q, "\x80\xFF light", light, 8, "128..255 are blank"},
    {Q, "\x7Flight", none, no_match, "127 is not blank"},
    {E,
     "\x7F"
     "red",
     none, no_match, "127 is not blank"},
    {Q, "\x0B\x0C\x1Flight", light, 8, "control bytes are blank"},
    {A, "more", more, 4, "end of text is not consumed"},
    {A, "more.", more, 5, ""},
    {A, "more\r\nless", more, 5, "only the CR is consumed"},
    {A, "\nless", less, 5, "the LF left over is skipped by the next call"},
    {A, "more  less", more, 5, "one space consumed, the next is left"},

    // Order: the "non" forms stand before "all".
    {Q, "all colors except reds", non, 18, ""},
    {Q, "all except reds", non, 11, ""},
    {Q, "all colors except", non, 17, "at the end of the text"},
    {Q, "all colors reds", all, 4, ""},
    {Q, "all colors exceptional", all, 4, "a letter after except"},
    {Q, "all colors except, reds", all, 4, "a comma after except"},
    {Q, "all  colors except reds", all, 4, "two spaces: only all matches"},
    {Q, "all\tcolors except reds", all, 4, "a tab: only all matches"},
    {Q, "all colors", all, 4, "colors is left for the class"},
    {C, "colors", colors, 6, ""},
    {Q, "non skintones", non, 4, ""},

    // The empty qualifier phrase.
    {Q, "", all, 0, "end of text, nothing consumed"},
    {Q, "   ", all, 3, "blanks only"},
    {Q, ". reds", all, 1, "a stray full stop is consumed"},
    {Q, ": reds", all, 1, "a stray colon is consumed"},
    {Q, " \t.reds", all, 3, ""},
    {Q, "..", all, 1, "one full stop at a time"},
    {Q, ", reds", none, no_match, "a comma is no delimiter"},
    {Q, "; reds", none, no_match, ""},
    {C, "", none, no_match, "only the qualifier list has an empty phrase"},
    {A, "   ", none, no_match, ""},
    {E, ".", none, no_match, ""},
    {V, ":", none, no_match, ""},

    // Multi-word phrases need exactly one space between their words.
    {A, "a lot more", a_lot_more, 10, ""},
    {A, "a  lot more", none, no_match, "two spaces"},
    {A, "a lot\tmore", none, no_match, "a tab"},
    {C, "skin tones", skintone_colors, 10, ""},
    {C, "skin  tones", none, no_match, "two spaces"},
    {C, "skin\ttones", none, no_match, "a tab"},
    {C, "sky blue\tcolors", none, no_match, "a tab"},
    {C, "foliage green  colors", none, no_match, "two spaces"},

    // Case, articles and forms that do not exist.
    {V, "MAKE", none, no_match, "case-sensitive"},
    {V, "Make", verb_Make, 4, ""},
    {V, "make", verb_make, 4, ""},
    {V, "Make dark", verb_Make, 5, ""},
    {V, "mAke", none, no_match, ""},
    {C, "Reds", none, no_match, ""},
    {Q, "LIGHT", none, no_match, ""},
    {Q, "Light", none, no_match, ""},
    {Q, "very dark", none, no_match, "hyphenated qualifiers are single words"},
    {Q, "medium-dark", medium_dark, 11, ""},
    {Q, "medium dark", medium, 7, "medium alone, then dark"},
    {Q, "medium-darker", none, no_match, ""},
    {C, "reds,", none, no_match, ""},
    {C, "reds;", none, no_match, ""},
    {C, "reds!", none, no_match, ""},
    {C, "yellow green colors", none, no_match, ""},
    {C, "skin-tone", none, no_match, ""},
    {C, "skin tone", none, no_match, "no singular"},
    {C, "color", none, no_match, "no singular"},
    {C, "colours", none, no_match, ""},
    {C, "greys", none, no_match, ""},
    {C, "red", none, no_match, "the effect word is no class"},
    {A, "moderately", none, no_match, ""},
    {A, "much more", none, no_match, ""},
    {A, "very much more", none, no_match, ""},
    {E, "brighter", none, no_match, ""},
    {E, "warmer", none, no_match, ""},
    {E, "reds", none, no_match, ""},

    // Forms that yield another word.
    {A, "moderately more.", more, 16, "end after more and its delimiter"},
    {A, "moderately less", less, 15, ""},
    {E, "lighter", light, 7, ""},
    {E, "darker", dark, 6, ""},
    {E, "saturated", colorful, 9, ""},
    {E, "vivid.", vibrant, 6, ""},
    {E, "punchy", vibrant, 6, ""},
    {Q, "vivid reds", vivid, 6, "the qualifier list keeps vivid"},
    {Q, "strong", strong, 6, "same word as the effect"},
    {E, "strong", strong, 6, ""},
    {Q, "light", light, 5, ""},
    {E, "light", light, 5, ""},
    {Q, "dark", dark, 4, ""},
    {E, "dark", dark, 4, ""},
    {C, "skintones", skintone_colors, 9, ""},
    {C, "skin-tones", skintone_colors, 10, ""},
    {C, "skin-tone colors", skintone_colors, 16, ""},
    {C, "skin tone colors", skintone_colors, 16, ""},
    {C, "skintone colors", skintone_colors, 15, ""},
    {C, "sky blues", sky_blue_colors, 9, ""},
    {C, "foliage greens", foliage_green_colors, 14, ""},

    // Bad categories.
    {0, "reds", none, no_match, ""},
    {0, "", none, no_match, "no empty-phrase match outside the qualifiers"},
    {6, "reds", none, no_match, ""},
    {6, "", none, no_match, ""},
    {-1, "light", none, no_match, ""},
    {std::numeric_limits<int32_t>::min(), "light", none, no_match, ""},
    {std::numeric_limits<int32_t>::max(), "light", none, no_match, ""},
    {256 + Q, "", none, no_match, "no truncation to a byte"},
};

TEST(MatchPhraseWord, Cases) {
  // expect_match reports without stopping the test, so one failing row does not hide those after
  // it.
  for (const match_case& c : cases) expect_match(c.category, c.text, c.word, c.end, c.why);
}

TEST(MatchPhraseWord, NoCategoryRecognisesAnArticle) {
  // The empty qualifier phrase does not rescue this text: it would need a delimiter or the end at
  // once, and meets the t instead.
  for (int32_t category : all_categories) expect_match(category, "the reds", none, no_match);
}

TEST(MatchPhraseWord, NullTextYieldsNone) {
  // Q is the telling value here: an empty text matches its empty phrase, so this shows that null
  // is not treated as an empty text. 0 and 6 are no categories.
  for (int32_t category : {0, Q, C, A, E, V, 6}) {
    outcome got = run(category, nullptr);
    EXPECT_EQ(got.word, none) << "category " << category;
    EXPECT_EQ(got.end, no_match) << "category " << category;
  }
}

TEST(MatchPhraseWord, NullEndIsAllowed) {
  // The three calls cover a match that consumes a delimiter, a match at the end of the text, and a
  // failure, each of which must do without a place to store the position.
  EXPECT_EQ(match_phrase_word(C, "reds.", nullptr), red_colors);
  EXPECT_EQ(match_phrase_word(Q, "", nullptr), all);
  EXPECT_EQ(match_phrase_word(C, "reds,", nullptr), none);
}

// The sentence loop passes one position variable as both `text` and `end`, so an absent optional
// word leaves the position where it was.
TEST(MatchPhraseWord, SentenceWalkSharesOnePosition) {
  struct walk {
    const char* text;
    // The order must be that of the category loop below, which indexes this array by its own step
    // count.
    canonical_word words[5];  // verb, qualifier, class, amount, effect
  };
  const walk walks[] = {
      {"Make dark reds a lot more vivid.", {verb_Make, dark, red_colors, a_lot_more, vibrant}},
      {"make all colors except skin tones slightly less cool.",
       {verb_make, non, skintone_colors, slightly_less, cool}},
      {"Make vivid reds more vivid.", {verb_Make, vivid, red_colors, more, vibrant}},
      {"reds more vivid", {none, none, red_colors, more, vibrant}},
  };
  for (const walk& w : walks) {
    // Traced through the first sentence, the position goes 0, 5, 10, 15, 26, 32, and 32 is its
    // length.
    const char* position = w.text;
    int i = 0;
    for (int32_t category : {V, Q, C, A, E}) {
      const char* before = position;
      // `position` is read as the text and written as the end in one call. In "reds more vivid"
      // the verb and the qualifier both yield none and leave it at 0, so the class still finds
      // "reds".
      canonical_word word = match_phrase_word(category, position, &position);
      EXPECT_EQ(word, w.words[i]) << show(w.text) << " word " << i;
      if (word == none) {
        EXPECT_EQ(position, before) << show(w.text) << " word " << i;
      }
      ++i;
    }
    // A position short of the terminating null would mean that some word or delimiter was left
    // unread.
    EXPECT_EQ(*position, 0) << show(w.text) << " ends at " << show(position);
  }
}

// ---------------------------------------------------------------------------------------------
// The vocabulary.

TEST(PhraseLists, SizesAndWordCounts) {
  struct list_size {
    int32_t category;
    size_t phrases;
    size_t words;
  };
  // The words of each category are those of its operation list; the phrase counts pin the
  // fixed vocabulary.
#define COLORPHRASE_ROW(...) +1  // NOLINT(bugprone-macro-parentheses): one term of a sum
  // Each row of the list expands to +1, so three rows become 0 +1 +1 +1 = 3. The leading 0 keeps
  // the expression valid for a list without rows.
  constexpr size_t qualifier_rows = 0 COLORPHRASE_QUALIFIERS(COLORPHRASE_ROW);
  constexpr size_t class_rows = 0 COLORPHRASE_COLOR_CLASSES(COLORPHRASE_ROW);
  constexpr size_t effect_rows = 0 COLORPHRASE_EFFECTS(COLORPHRASE_ROW);
#undef COLORPHRASE_ROW
  // Phrases can outnumber words because several may yield the same one. The 15 amount phrases give
  // 13 words, as "moderately more" and "moderately less" share theirs with "more" and "less".
  const list_size sizes[] = {
      {Q, 19, qualifier_rows}, {C, 43, class_rows}, {A, 15, 13}, {E, 36, effect_rows}, {V, 2, 2}};
  for (const list_size& s : sizes) {
    auto list = phrases_of(static_cast<word_category>(s.category));
    // The set drops repeats, so its size is the number of distinct words.
    std::set<canonical_word> words;
    for (const phrase_entry& entry : list) words.insert(entry.word);
    EXPECT_EQ(list.size(), s.phrases) << "category " << s.category;
    EXPECT_EQ(words.size(), s.words) << "category " << s.category;
  }
  for (int32_t category : {0, 6, -1}) {
    EXPECT_TRUE(phrases_of(static_cast<word_category>(category)).empty()) << category;
  }
}

TEST(PhraseLists, EntriesAgreeWithTheWordTable) {
  for (int32_t category : all_categories) {
    // Started afresh for each category: "light" may stand among both qualifiers and effects, but a
    // phrase may not occur twice in one list.
    std::set<std::string> seen;
    for (const phrase_entry& entry : phrases_of(static_cast<word_category>(category))) {
      std::string phrase = entry.phrase;
      EXPECT_TRUE(seen.insert(phrase).second) << "duplicate " << show(phrase);
      // none is how the matcher reports failure, so an entry yielding it could not be told from no
      // match.
      EXPECT_NE(entry.word, none) << show(phrase);
      // The categories are a bit mask and a word such as light belongs to more than one, hence a
      // bit test rather than a comparison.
      EXPECT_TRUE(describe_word(entry.word).categories &
                  category_bit(static_cast<word_category>(category)))
          << show(phrase) << " yields a word of another category";
      // The words of a phrase are separated by exactly one space.
      EXPECT_EQ(phrase.find("  "), std::string::npos) << show(phrase);
      // front and back are undefined on an empty string, and the qualifier list does hold an empty
      // phrase.
      if (!phrase.empty()) {
        // Blanks are skipped before phrases are compared, so one that began with a space could not
        // match.
        EXPECT_NE(phrase.front(), ' ') << show(phrase);
        // The delimiter comes after the phrase and is not part of it; a trailing space here would
        // demand a second one.
        EXPECT_NE(phrase.back(), ' ') << show(phrase);
      }
      // Verbs are exempt because "Make" and "make" are separate entries yielding separate words.
      if (category != V) {
        for (char c : phrase) EXPECT_FALSE(c >= 'A' && c <= 'Z') << show(phrase);
      }
    }
  }
}

// Every canonical text is a phrase of each category its word belongs to, yielding that word.
TEST(PhraseLists, EveryCanonicalTextRecognisesItself) {
  // Relies on the word values running from 1 to canonical_word_count inclusive without gaps.
  for (int i = 1; i <= canonical_word_count; ++i) {
    auto word = static_cast<canonical_word>(i);
    canonical_word_info info = describe_word(word);
    int categories = 0;
    for (int32_t category : all_categories) {
      if (!(info.categories & category_bit(static_cast<word_category>(category)))) continue;
      ++categories;
      // The full stop is consumed, so "light." must end at 5 + 1 = 6.
      expect_match(category, std::string(info.text) + ".", word,
                   static_cast<int>(std::strlen(info.text)) + 1);
    }
    // A word without a category would skip the check in the loop and pass unnoticed.
    EXPECT_GE(categories, 1) << info.text;
  }
}

// The phrases that are not themselves canonical texts, at their places in the lists. With the
// sizes and the canonical texts checked above, this pins every phrase.
TEST(PhraseLists, OtherFormsAtTheirPlaces) {
  struct form {
    int32_t category;
    // Zero-based position in the list of that category.
    size_t index;
    const char* phrase;
    canonical_word word;
  };
  // In each of the four categories named here the rows start at 0 and have no gaps, so these forms
  // open their lists. A form added or moved there shifts the numbers after it. Verbs have no row.
  const form forms[] = {
      {Q, 0, "", all},
      {Q, 1, "all colors except", non},
      {Q, 2, "all except", non},
      {C, 0, "reds", red_colors},
      {C, 1, "greens", green_colors},
      {C, 2, "blues", blue_colors},
      {C, 3, "cyans", cyan_colors},
      {C, 4, "magentas", magenta_colors},
      {C, 5, "yellows", yellow_colors},
      {C, 6, "whites", white_colors},
      {C, 7, "blacks", black_colors},
      {C, 8, "grays", gray_colors},
      {C, 9, "skintones", skintone_colors},
      {C, 10, "skin-tone colors", skintone_colors},
      {C, 11, "skin tone colors", skintone_colors},
      {C, 12, "skin-tones", skintone_colors},
      {C, 13, "skin tones", skintone_colors},
      {C, 14, "yellow-greens", yellow_green_colors},
      {C, 15, "oranges", orange_colors},
      {C, 16, "purples", purple_colors},
      {C, 17, "pinks", pink_colors},
      {C, 18, "browns", brown_colors},
      {C, 19, "sky-blues", sky_blue_colors},
      {C, 20, "sky blue colors", sky_blue_colors},
      {C, 21, "sky blues", sky_blue_colors},
      {C, 22, "foliage-greens", foliage_green_colors},
      {C, 23, "foliage green colors", foliage_green_colors},
      {C, 24, "foliage greens", foliage_green_colors},
      {A, 0, "moderately more", more},
      {A, 1, "moderately less", less},
      {E, 0, "lighter", light},
      {E, 1, "darker", dark},
      {E, 2, "saturated", colorful},
      {E, 3, "vivid", vibrant},
      {E, 4, "punchy", vibrant},
  };
  for (const form& f : forms) {
    auto list = phrases_of(static_cast<word_category>(f.category));
    // An assertion that stops the test, because the next lines index the list and would read past
    // its end.
    ASSERT_LT(f.index, list.size()) << show(f.phrase);
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two char pointers would compare
    // addresses.
    EXPECT_STREQ(list[f.index].phrase, f.phrase) << "category " << f.category << " #" << f.index;
    EXPECT_EQ(list[f.index].word, f.word) << show(f.phrase);
  }
}

TEST(PhraseLists, OrderTheMatcherReliesOn) {
  auto qualifiers = phrases_of(category_qualifier);
  // Must stop the test when it fails, as element 0 is read next.
  ASSERT_FALSE(qualifiers.empty());
  // The empty phrase can stand first without hiding the others: it matches only where a delimiter
  // or the end follows at once, so on "light" it fails and the later entries get their turn.
  EXPECT_STREQ(qualifiers[0].phrase, "");
  EXPECT_EQ(qualifiers[0].word, all);
  auto index_of = [&](const char* phrase) {
    for (size_t i = 0; i < qualifiers.size(); ++i) {
      if (std::strcmp(qualifiers[i].phrase, phrase) == 0) return i;
    }
    // A phrase that is not found gets an index above each real one, so a missing "all colors
    // except" or "all except" fails the comparisons below.
    return qualifiers.size();
  };
  // "all" followed by a space is a match in itself. Placed first, it would take "all colors except
  // reds" with its end at 4 and the exception would be lost.
  EXPECT_LT(index_of("all colors except"), index_of("all"));
  EXPECT_LT(index_of("all except"), index_of("all"));
  // Without this check a missing "all" would get the size as its index, and the two comparisons
  // above would hold without proving anything.
  EXPECT_LT(index_of("all"), qualifiers.size());
}

}  // namespace
}  // namespace colorphrase
