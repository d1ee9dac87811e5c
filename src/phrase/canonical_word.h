// SPDX-License-Identifier: Apache-2.0
// The closed set of words a phrase can yield. Each is told apart by identity alone; its text
// and categories are kept beside it for diagnostics and for listing the vocabulary.
#pragma once

#include <cstdint>

namespace colorphrase {

// The category values are part of the interface between the sentence loop and the recogniser.
enum word_category : int32_t {
  // The values must stay contiguous, with this one the lowest and category_verb the highest:
  // match_phrase_word refuses whatever lies outside those two and casts the rest straight to
  // word_category. Starting at 1 leaves 0 as no category.
  category_qualifier = 1,
  // The category asked for decides how a text is read. "red colors" is one whole phrase here,
  // while under category_effect the matcher takes "red" and stops after the space.
  category_color_class = 2,
  category_amount = 3,
  // The same spelling may yield another word here than under category_qualifier: "vivid" gives
  // vibrant as an effect but vivid as a qualifier.
  category_effect = 4,
  // Upper end of the range check in match_phrase_word; a category numbered above it is refused
  // before its list is looked up.
  category_verb = 5,
};

// Bit per category, for words that several categories yield.
constexpr unsigned category_bit(word_category category) { return 1u << category; }
// The category number is the shift count, so this mask is 1u << 1 = 2 and bit 0 stays unused.
// Masks and categories must not be mixed: 2 is also the value of category_color_class.
constexpr unsigned in_qualifier = category_bit(category_qualifier);
constexpr unsigned in_color_class = category_bit(category_color_class);
constexpr unsigned in_amount = category_bit(category_amount);
// 1u << 4 = 16. A word may carry this bit together with in_qualifier, as light does with 2 | 16 =
// 18, so membership is tested with & and not with ==.
constexpr unsigned in_effect = category_bit(category_effect);
constexpr unsigned in_verb = category_bit(category_verb);

// X(identifier, canonical text, categories)
#define COLORPHRASE_CANONICAL_WORDS(X)                            \
  X(all, "all", in_qualifier)                                     \
  X(light, "light", in_qualifier | in_effect)                     \
  X(dark, "dark", in_qualifier | in_effect)                       \
  X(vivid, "vivid", in_qualifier)                                 \
  X(pale, "pale", in_qualifier)                                   \
  X(brilliant, "brilliant", in_qualifier)                         \
  X(medium_dark, "medium-dark", in_qualifier)                     \
  X(medium_light, "medium-light", in_qualifier)                   \
  X(medium, "medium", in_qualifier)                               \
  X(moderate, "moderate", in_qualifier)                           \
  X(strong, "strong", in_qualifier | in_effect)                   \
  X(very_dark, "very-dark", in_qualifier)                         \
  X(very_light, "very-light", in_qualifier)                       \
  X(very_deep, "very-deep", in_qualifier)                         \
  X(very_pale, "very-pale", in_qualifier)                         \
  X(non, "non", in_qualifier)                                     \
  X(colors, "colors", in_color_class)                             \
  X(red_colors, "red colors", in_color_class)                     \
  X(green_colors, "green colors", in_color_class)                 \
  X(blue_colors, "blue colors", in_color_class)                   \
  X(cyan_colors, "cyan colors", in_color_class)                   \
  X(magenta_colors, "magenta colors", in_color_class)             \
  X(yellow_colors, "yellow colors", in_color_class)               \
  X(white_colors, "white colors", in_color_class)                 \
  X(black_colors, "black colors", in_color_class)                 \
  X(gray_colors, "gray colors", in_color_class)                   \
  X(skintone_colors, "skintone colors", in_color_class)           \
  X(yellow_green_colors, "yellow-green colors", in_color_class)   \
  X(orange_colors, "orange colors", in_color_class)               \
  X(purple_colors, "purple colors", in_color_class)               \
  X(pink_colors, "pink colors", in_color_class)                   \
  X(brown_colors, "brown colors", in_color_class)                 \
  X(sky_blue_colors, "sky-blue colors", in_color_class)           \
  X(foliage_green_colors, "foliage-green colors", in_color_class) \
  X(completely, "completely", in_amount)                          \
  X(a_lot_more, "a lot more", in_amount)                          \
  X(considerably_more, "considerably more", in_amount)            \
  X(more, "more", in_amount)                                      \
  X(a_little_more, "a little more", in_amount)                    \
  X(slightly_more, "slightly more", in_amount)                    \
  X(barely_more, "barely more", in_amount)                        \
  X(barely_less, "barely less", in_amount)                        \
  X(slightly_less, "slightly less", in_amount)                    \
  X(a_little_less, "a little less", in_amount)                    \
  X(less, "less", in_amount)                                      \
  X(considerably_less, "considerably less", in_amount)            \
  X(a_lot_less, "a lot less", in_amount)                          \
  X(colorful, "colorful", in_effect)                              \
  X(vibrant, "vibrant", in_effect)                                \
  X(red, "red", in_effect)                                        \
  X(green, "green", in_effect)                                    \
  X(blue, "blue", in_effect)                                      \
  X(cyan, "cyan", in_effect)                                      \
  X(magenta, "magenta", in_effect)                                \
  X(yellow, "yellow", in_effect)                                  \
  X(white, "white", in_effect)                                    \
  X(black, "black", in_effect)                                    \
  X(gray, "gray", in_effect)                                      \
  X(orange, "orange", in_effect)                                  \
  X(brown, "brown", in_effect)                                    \
  X(purple, "purple", in_effect)                                  \
  X(pink, "pink", in_effect)                                      \
  X(foggy, "foggy", in_effect)                                    \
  X(hazy, "hazy", in_effect)                                      \
  X(sedate, "sedate", in_effect)                                  \
  X(contrasty, "contrasty", in_effect)                            \
  X(zippy, "zippy", in_effect)                                    \
  X(flat, "flat", in_effect)                                      \
  X(lively, "lively", in_effect)                                  \
  X(warm, "warm", in_effect)                                      \
  X(cool, "cool", in_effect)                                      \
  X(sunny, "sunny", in_effect)                                    \
  X(cloudy, "cloudy", in_effect)                                  \
  X(bright, "bright", in_effect)                                  \
  X(dull, "dull", in_effect)                                      \
  X(verb_Make, "Make", in_verb)                                   \
  X(verb_make, "make", in_verb)

// none is the result "nothing recognised"; it is no word of the vocabulary.
enum class canonical_word : uint8_t {
  // Zero, so a value-initialised canonical_word means "nothing recognised", and the same zero
  // selects the first row of the table behind describe_word.
  none = 0,
// The words are numbered in list order from 1: all is 1, light is 2 and verb_make, the last, is
// 77. Inserting or moving a row renumbers the words after it; the text table expands from the same
// list and moves along with them, but a number stored elsewhere would not.
#define COLORPHRASE_ENUMERATOR(id, text, categories) id,
  COLORPHRASE_CANONICAL_WORDS(COLORPHRASE_ENUMERATOR)
#undef COLORPHRASE_ENUMERATOR
};

// Expands to 1 + 1 + ... + 0, one term per word.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define COLORPHRASE_COUNT_WORD(id, text, categories) 1 +
// The closing 0 completes the sum after the last "1 +", which gives 77. none is not counted, so
// the count equals the value of the last word, and an array indexed by canonical_word needs one
// element more than this.
constexpr int canonical_word_count = COLORPHRASE_CANONICAL_WORDS(COLORPHRASE_COUNT_WORD) 0;
#undef COLORPHRASE_COUNT_WORD
// Every word, none and the sentence loop's "unreadable" mark fit the byte the words are held in.
static_assert(canonical_word_count < 0xff);

// A small view handed out by value; it owns nothing, so copies are cheap and there is nothing to
// release.
struct canonical_word_info {
  // Points to a string literal that lasts as long as the program, or is null for none, so it needs
  // a check before printing. It is the canonical spelling, not the one matched: "saturated" yields
  // colorful, whose text is "colorful".
  const char* text;
  // Zero for none, so a test for any category bit fails on it.
  unsigned categories;  // in_* bits
};

// Text and categories of a word; nullptr text for canonical_word::none.
canonical_word_info describe_word(canonical_word word) noexcept;

}  // namespace colorphrase
