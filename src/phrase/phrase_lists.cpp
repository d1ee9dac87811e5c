// SPDX-License-Identifier: Apache-2.0
#include "phrase/phrase_lists.h"

#include <iterator>

namespace colorphrase {

namespace {

using enum canonical_word;

// The empty phrase comes first so that a stray '.' or ':' where a qualifier may stand counts as
// "all". Both "all ..." forms of "non" must precede "all", which would match at their text too.
constexpr phrase_entry qualifier_phrases[] = {
    {"", all},
    {"all colors except", non},
    {"all except", non},
    {"all", all},
    {"light", light},
    {"dark", dark},
    {"vivid", vivid},
    {"pale", pale},
    {"brilliant", brilliant},
    {"medium-dark", medium_dark},
    {"medium-light", medium_light},
    {"medium", medium},
    {"moderate", moderate},
    {"strong", strong},
    {"very-dark", very_dark},
    {"very-light", very_light},
    {"very-deep", very_deep},
    {"very-pale", very_pale},
    {"non", non},
};

// No entry followed by a delimiter begins another one, so the order here does not affect the
// result: "yellows" cannot match at "yellow-greens", and '-' is no delimiter. Blanks are skipped
// only before a phrase, so the spaces inside one must match exactly; "sky blues" with two spaces
// is not found. Several spellings share a word, as the six for skintone_colors do.
constexpr phrase_entry color_class_phrases[] = {
    {"reds", red_colors},
    {"greens", green_colors},
    {"blues", blue_colors},
    {"cyans", cyan_colors},
    {"magentas", magenta_colors},
    {"yellows", yellow_colors},
    {"whites", white_colors},
    {"blacks", black_colors},
    {"grays", gray_colors},
    {"skintones", skintone_colors},
    {"skin-tone colors", skintone_colors},
    {"skin tone colors", skintone_colors},
    {"skin-tones", skintone_colors},
    {"skin tones", skintone_colors},
    {"yellow-greens", yellow_green_colors},
    {"oranges", orange_colors},
    {"purples", purple_colors},
    {"pinks", pink_colors},
    {"browns", brown_colors},
    {"sky-blues", sky_blue_colors},
    {"sky blue colors", sky_blue_colors},
    {"sky blues", sky_blue_colors},
    {"foliage-greens", foliage_green_colors},
    {"foliage green colors", foliage_green_colors},
    {"foliage greens", foliage_green_colors},
    {"colors", colors},
    {"red colors", red_colors},
    {"green colors", green_colors},
    {"blue colors", blue_colors},
    {"cyan colors", cyan_colors},
    {"magenta colors", magenta_colors},
    {"yellow colors", yellow_colors},
    {"white colors", white_colors},
    {"black colors", black_colors},
    {"gray colors", gray_colors},
    {"skintone colors", skintone_colors},
    {"yellow-green colors", yellow_green_colors},
    {"orange colors", orange_colors},
    {"purple colors", purple_colors},
    {"pink colors", pink_colors},
    {"brown colors", brown_colors},
    {"sky-blue colors", sky_blue_colors},
    {"foliage-green colors", foliage_green_colors},
};

// The two "moderately" forms yield plain more and less, so they cannot be told apart from those
// words later. A multi-word amount is matched as a whole: "a lot" alone is not recognised.
constexpr phrase_entry amount_phrases[] = {
    {"moderately more", more},
    {"moderately less", less},
    {"completely", completely},
    {"a lot more", a_lot_more},
    {"considerably more", considerably_more},
    {"more", more},
    {"a little more", a_little_more},
    {"slightly more", slightly_more},
    {"barely more", barely_more},
    {"barely less", barely_less},
    {"slightly less", slightly_less},
    {"a little less", a_little_less},
    {"less", less},
    {"considerably less", considerably_less},
    {"a lot less", a_lot_less},
};

// The comparative and the plain form give one word, "lighter" and "light" both light. Their order
// is free, because "light" at the text "lighter" is followed by 'e', which is no delimiter, and so
// fails there.
constexpr phrase_entry effect_phrases[] = {
    {"lighter", light},   {"darker", dark},         {"saturated", colorful}, {"vivid", vibrant},
    {"punchy", vibrant},  {"light", light},         {"dark", dark},          {"vibrant", vibrant},
    {"red", red},         {"green", green},         {"blue", blue},          {"cyan", cyan},
    {"magenta", magenta}, {"yellow", yellow},       {"white", white},        {"black", black},
    {"gray", gray},       {"orange", orange},       {"brown", brown},        {"purple", purple},
    {"pink", pink},       {"foggy", foggy},         {"hazy", hazy},          {"sedate", sedate},
    {"zippy", zippy},     {"contrasty", contrasty}, {"strong", strong},      {"lively", lively},
    {"warm", warm},       {"cool", cool},           {"sunny", sunny},        {"bright", bright},
    {"dull", dull},       {"colorful", colorful},   {"cloudy", cloudy},      {"flat", flat},
};

// Matching compares bytes exactly, so each capitalisation needs its own entry; "MAKE" is not
// recognised. The two stay separate words, which lets a caller see which one was written.
constexpr phrase_entry verb_phrases[] = {
    {"Make", verb_Make},
    {"make", verb_make},
};

// These counts pin the list sizes: adding or dropping an entry stops the build until the number
// here is changed too. The 19 phrases yield 16 words, as the empty phrase and the two "all ...
// except" forms are extra spellings.
static_assert(std::size(qualifier_phrases) == 19);
// 43 phrases for the 18 colour class words.
static_assert(std::size(color_class_phrases) == 43);
static_assert(std::size(amount_phrases) == 15);
// 36 phrases for 31 words; the five extra ones are "lighter", "darker", "saturated", "vivid" and
// "punchy".
static_assert(std::size(effect_phrases) == 36);
static_assert(std::size(verb_phrases) == 2);

}  // namespace

// Returns a view of a constant array, not a copy, so it stays valid for the whole program. Entries
// keep their list order, on which the matcher relies because it takes the first phrase that fits.
std::span<const phrase_entry> phrases_of(word_category category) noexcept {
  switch (category) {
    case category_qualifier:
      return qualifier_phrases;
    case category_color_class:
      return color_class_phrases;
    case category_amount:
      return amount_phrases;
    case category_effect:
      return effect_phrases;
    case category_verb:
      return verb_phrases;
  }
  // A value outside the five categories gets an empty span, so a loop over it runs zero times.
  // match_reads_within depends on this: it casts its category unchecked and then returns true,
  // having compared nothing.
  return {};
}

}  // namespace colorphrase
