// SPDX-License-Identifier: Apache-2.0
#include "assistant/assistant_tables.h"

namespace colorphrase::tools::assistant {

namespace {

using enum term_kind;

// Shared by the eight filler rows that only point at a noun, from "the" to "some". These rows have
// no word to write, so the phrase is dropped and this reason is all that is left to show for it.
constexpr const char* article = "articles are not used";
// Shared by the polite and wordy fillers and by the preposition and particle rows. They keep
// separate kinds because a filler can go anywhere, while "up" and "down" name the one verb they
// may follow: "warm up" and "cool down" lose their second word, but "up" after another word is not
// covered by its row.
constexpr const char* not_needed = "not needed: the sentence says it all";
// Shared by the comparative rows. Each holds the plain adjective and 1, so "warmer" becomes "more
// warm". The 1 means more of the adjective, not more light or colour: "duller" and "darker" carry
// 1 as well, because they are written "more dull" and "more dark".
constexpr const char* comparative_form = "comparatives are written \"more X\"";
// Shared by the rows that lead to a named class: sky, foliage, skin and yellow-green. Rows for the
// whole image, the shadows, the highlights and the midtones carry a text of their own, because
// they are written with the general class "colors" and the user should see why.
constexpr const char* class_noun = "the colour class for it";
// Shared by the amount rows whose phrase differs from the word written, such as "a tad", which
// becomes "a little". Rows that already are the vocabulary's word, like "slightly" or "barely",
// have no reason, since nothing about them changes. The many phrases shrink to few amounts:
// "lots", "much" and "way" all end as "a lot".
constexpr const char* amount_form = "the amount is written so";
// Shared by the effect verbs, which hold an adjective and a direction: "darken" is "dark" with 1.
// "desaturate" has no adjective of its own and uses "saturated" with -1, so the number alone
// separates it from "saturate". "warm" and "cool" are listed beside the verbs but have the kind
// effect, and need no reason because they are written unchanged.
constexpr const char* effect_verb_form = "an effect is written \"make ... more X\"";
// Shared by the effect nouns and by "cold" and "contrasting". Their direction is 0, since the word
// does not say which way to go. In "more contrast" the 1 sits on the row for "more", and this row
// only supplies "contrasty"; "reduce haze" likewise takes -1 from "reduce" and "hazy" from here.
constexpr const char* effect_word = "the effect is written so";

// Values are positional: the phrase, its kind, the word to write, a qualifier to go with it, a
// direction (1 more, -1 less, 0 none) and the reason for the change. "shadows" thus gives "colors"
// with the qualifier "dark". Rows of kind unclear have nothing to write; their reason tells the
// user what to say instead. Some phrases begin with another row's phrase, as "a", "a little" and
// "a little bit" do, and the shorter may come first, so taking the first row that fits the start
// of a text would stop at "a".
constexpr term terms[] = {
    // Left out.
    {"the", filler, nullptr, nullptr, 0, article},
    {"a", filler, nullptr, nullptr, 0, article},
    {"an", filler, nullptr, nullptr, 0, article},
    {"my", filler, nullptr, nullptr, 0, article},
    {"this", filler, nullptr, nullptr, 0, article},
    {"these", filler, nullptr, nullptr, 0, article},
    {"those", filler, nullptr, nullptr, 0, article},
    {"some", filler, nullptr, nullptr, 0, article},
    {"please", filler, nullptr, nullptr, 0, not_needed},
    {"kindly", filler, nullptr, nullptr, 0, not_needed},
    {"just", filler, nullptr, nullptr, 0, not_needed},
    {"overall", filler, nullptr, nullptr, 0, not_needed},
    {"whole", filler, nullptr, nullptr, 0, not_needed},
    {"entire", filler, nullptr, nullptr, 0, not_needed},
    {"also", filler, nullptr, nullptr, 0, not_needed},
    {"thanks", filler, nullptr, nullptr, 0, not_needed},
    {"thank you", filler, nullptr, nullptr, 0, not_needed},
    {"pls", filler, nullptr, nullptr, 0, not_needed},
    {"can you", filler, nullptr, nullptr, 0, not_needed},
    {"could you", filler, nullptr, nullptr, 0, not_needed},
    {"would you", filler, nullptr, nullptr, 0, not_needed},
    {"i want", filler, nullptr, nullptr, 0, not_needed},
    {"i'd like", filler, nullptr, nullptr, 0, not_needed},
    {"i would like", filler, nullptr, nullptr, 0, not_needed},
    {"should be", filler, nullptr, nullptr, 0, not_needed},
    {"need to be", filler, nullptr, nullptr, 0, not_needed},
    {"needs to be", filler, nullptr, nullptr, 0, not_needed},
    {"in", preposition, nullptr, nullptr, 0, not_needed},
    {"of", preposition, nullptr, nullptr, 0, not_needed},
    {"on", preposition, nullptr, nullptr, 0, not_needed},
    {"for", preposition, nullptr, nullptr, 0, not_needed},
    {"to", preposition, nullptr, nullptr, 0, not_needed},
    // After the effect verb named in `write` only.
    {"up", particle, "warm", nullptr, 0, not_needed},
    {"down", particle, "cool", nullptr, 0, not_needed},

    // The verb.
    {"make", make},

    // Lists and clauses.
    {"and", separator},
    {"plus", separator},
    {"then", separator},
    {"and then", separator},
    {"as well as", separator},
    {"but", separator},

    // Qualifiers written with a space.
    {"very dark", qualifier, "very-dark", nullptr, 0, "the qualifier is one hyphenated word"},
    {"very light", qualifier, "very-light", nullptr, 0, "the qualifier is one hyphenated word"},
    {"very deep", qualifier, "very-deep", nullptr, 0, "the qualifier is one hyphenated word"},
    {"very pale", qualifier, "very-pale", nullptr, 0, "the qualifier is one hyphenated word"},
    {"medium dark", qualifier, "medium-dark", nullptr, 0, "the qualifier is one hyphenated word"},
    {"medium light", qualifier, "medium-light", nullptr, 0, "the qualifier is one hyphenated word"},

    // Every colour but one class.
    {"except", except},
    {"except for", except},
    {"apart from", except},
    {"other than", except},
    {"everything except", all_except, "all colors except", nullptr, 0,
     "every colour but the class"},
    {"everything but", all_except, "all colors except", nullptr, 0, "every colour but the class"},
    {"all but", all_except, "all colors except", nullptr, 0, "every colour but the class"},
    {"all colors but", all_except, "all colors except", nullptr, 0, "every colour but the class"},

    // Colour classes people name otherwise.
    {"image", color_class, "colors", nullptr, 0, "the whole image is \"colors\""},
    {"picture", color_class, "colors", nullptr, 0, "the whole image is \"colors\""},
    {"photo", color_class, "colors", nullptr, 0, "the whole image is \"colors\""},
    {"photograph", color_class, "colors", nullptr, 0, "the whole image is \"colors\""},
    {"print", color_class, "colors", nullptr, 0, "the whole image is \"colors\""},
    {"page", color_class, "colors", nullptr, 0, "the whole image is \"colors\""},
    {"everything", color_class, "colors", nullptr, 0, "the whole image is \"colors\""},
    {"it", color_class, "colors", nullptr, 0, "the whole image is \"colors\""},
    {"color", color_class, "colors", nullptr, 0, "the whole image is \"colors\""},
    {"shadows", color_class, "colors", "dark", 0, "the shadows are the dark colours"},
    {"darks", color_class, "colors", "dark", 0, "the shadows are the dark colours"},
    {"dark tones", color_class, "colors", "dark", 0, "the shadows are the dark colours"},
    {"dark areas", color_class, "colors", "dark", 0, "the shadows are the dark colours"},
    {"highlights", color_class, "colors", "light", 0, "the highlights are the light colours"},
    {"light tones", color_class, "colors", "light", 0, "the highlights are the light colours"},
    {"light areas", color_class, "colors", "light", 0, "the highlights are the light colours"},
    {"midtones", color_class, "colors", "medium", 0, "the midtones are the medium colours"},
    {"mid-tones", color_class, "colors", "medium", 0, "the midtones are the medium colours"},
    {"mid tones", color_class, "colors", "medium", 0, "the midtones are the medium colours"},
    {"sky", color_class, "sky blues", nullptr, 0, class_noun},
    {"skies", color_class, "sky blues", nullptr, 0, class_noun},
    {"sky blue", color_class, "sky blues", nullptr, 0, class_noun},
    {"sky-blue", color_class, "sky blues", nullptr, 0, class_noun},
    {"foliage", color_class, "foliage greens", nullptr, 0, class_noun},
    {"foliage green", color_class, "foliage greens", nullptr, 0, class_noun},
    {"foliage-green", color_class, "foliage greens", nullptr, 0, class_noun},
    {"leaves", color_class, "foliage greens", nullptr, 0, class_noun},
    {"grass", color_class, "foliage greens", nullptr, 0, class_noun},
    {"trees", color_class, "foliage greens", nullptr, 0, class_noun},
    {"greenery", color_class, "foliage greens", nullptr, 0, class_noun},
    {"vegetation", color_class, "foliage greens", nullptr, 0, class_noun},
    {"skin", color_class, "skin tones", nullptr, 0, class_noun},
    {"skin tone", color_class, "skin tones", nullptr, 0, class_noun},
    {"skin-tone", color_class, "skin tones", nullptr, 0, class_noun},
    {"skintone", color_class, "skin tones", nullptr, 0, class_noun},
    {"skin colors", color_class, "skin tones", nullptr, 0, class_noun},
    {"flesh tones", color_class, "skin tones", nullptr, 0, class_noun},
    {"faces", color_class, "skin tones", nullptr, 0, class_noun},
    {"yellow green", color_class, "yellow-greens", nullptr, 0, class_noun},
    {"yellow greens", color_class, "yellow-greens", nullptr, 0, class_noun},
    {"yellow-green", color_class, "yellow-greens", nullptr, 0, class_noun},
    {"yellow green colors", color_class, "yellow-green colors", nullptr, 0, class_noun},

    // How much.
    {"more", direction, "more", nullptr, 1},
    {"less", direction, "less", nullptr, -1},
    {"increase", direction, "more", nullptr, 1, "\"increase\" is written \"more\""},
    {"boost", direction, "more", nullptr, 1, "\"boost\" is written \"more\""},
    {"raise", direction, "more", nullptr, 1, "\"raise\" is written \"more\""},
    {"add", direction, "more", nullptr, 1, "\"add\" is written \"more\""},
    {"reduce", direction, "less", nullptr, -1, "\"reduce\" is written \"less\""},
    {"decrease", direction, "less", nullptr, -1, "\"decrease\" is written \"less\""},
    {"lower", direction, "less", nullptr, -1, "\"lower\" is written \"less\""},
    {"a lot", degree, "a lot"},
    {"lots", degree, "a lot", nullptr, 0, amount_form},
    {"much", degree, "a lot", nullptr, 0, amount_form},
    {"very much", degree, "a lot", nullptr, 0, amount_form},
    {"way", degree, "a lot", nullptr, 0, amount_form},
    {"considerably", degree, "considerably"},
    {"significantly", degree, "considerably", nullptr, 0, amount_form},
    {"substantially", degree, "considerably", nullptr, 0, amount_form},
    {"far", degree, "considerably", nullptr, 0, amount_form},
    {"a little", degree, "a little"},
    {"a bit", degree, "a little", nullptr, 0, amount_form},
    {"bit", degree, "a little", nullptr, 0, amount_form},
    {"a little bit", degree, "a little", nullptr, 0, amount_form},
    {"a touch", degree, "a little", nullptr, 0, amount_form},
    {"a tad", degree, "a little", nullptr, 0, amount_form},
    {"slightly", degree, "slightly"},
    {"somewhat", degree, "slightly", nullptr, 0, amount_form},
    {"barely", degree, "barely"},
    {"moderately", degree, "moderately"},
    {"completely", completely, "completely"},
    {"fully", completely, "completely", nullptr, 0, amount_form},
    {"entirely", completely, "completely", nullptr, 0, amount_form},
    {"totally", completely, "completely", nullptr, 0, amount_form},
    {"too", too, "less", nullptr, -1, "\"too X\" asks for less X"},
    {"are", linking},
    {"is", linking},
    {"look", linking},
    {"looks", linking},
    {"seem", linking},
    {"seems", linking},

    // Effects: comparatives.
    {"lighter", comparative, "light", nullptr, 1, comparative_form},
    {"darker", comparative, "dark", nullptr, 1, comparative_form},
    {"warmer", comparative, "warm", nullptr, 1, comparative_form},
    {"cooler", comparative, "cool", nullptr, 1, comparative_form},
    {"colder", comparative, "cool", nullptr, 1, comparative_form},
    {"brighter", comparative, "bright", nullptr, 1, comparative_form},
    {"duller", comparative, "dull", nullptr, 1, comparative_form},
    {"hazier", comparative, "hazy", nullptr, 1, comparative_form},
    {"foggier", comparative, "foggy", nullptr, 1, comparative_form},
    {"cloudier", comparative, "cloudy", nullptr, 1, comparative_form},
    {"sunnier", comparative, "sunny", nullptr, 1, comparative_form},
    {"stronger", comparative, "strong", nullptr, 1, comparative_form},
    {"flatter", comparative, "flat", nullptr, 1, comparative_form},
    {"livelier", comparative, "lively", nullptr, 1, comparative_form},
    {"zippier", comparative, "zippy", nullptr, 1, comparative_form},
    {"punchier", comparative, "punchy", nullptr, 1, comparative_form},
    {"redder", comparative, "red", nullptr, 1, comparative_form},
    {"greener", comparative, "green", nullptr, 1, comparative_form},
    {"bluer", comparative, "blue", nullptr, 1, comparative_form},
    {"yellower", comparative, "yellow", nullptr, 1, comparative_form},
    {"pinker", comparative, "pink", nullptr, 1, comparative_form},
    {"browner", comparative, "brown", nullptr, 1, comparative_form},
    {"grayer", comparative, "gray", nullptr, 1, comparative_form},
    {"whiter", comparative, "white", nullptr, 1, comparative_form},
    {"blacker", comparative, "black", nullptr, 1, comparative_form},

    // Effects: verbs.
    {"brighten", effect_verb, "bright", nullptr, 1, effect_verb_form},
    {"darken", effect_verb, "dark", nullptr, 1, effect_verb_form},
    {"lighten", effect_verb, "light", nullptr, 1, effect_verb_form},
    {"saturate", effect_verb, "saturated", nullptr, 1, effect_verb_form},
    {"desaturate", effect_verb, "saturated", nullptr, -1, effect_verb_form},
    {"flatten", effect_verb, "flat", nullptr, 1, effect_verb_form},
    {"redden", effect_verb, "red", nullptr, 1, effect_verb_form},
    {"warm", effect, "warm", nullptr, 1},
    {"cool", effect, "cool", nullptr, 1},

    // Effects: nouns and other adjectives.
    {"contrast", effect_noun, "contrasty", nullptr, 0, effect_word},
    {"saturation", effect_noun, "saturated", nullptr, 0, effect_word},
    {"brightness", effect_noun, "bright", nullptr, 0, effect_word},
    {"warmth", effect_noun, "warm", nullptr, 0, effect_word},
    {"vibrance", effect_noun, "vibrant", nullptr, 0, effect_word},
    {"vibrancy", effect_noun, "vibrant", nullptr, 0, effect_word},
    {"haze", effect_noun, "hazy", nullptr, 0, effect_word},
    {"fog", effect_noun, "foggy", nullptr, 0, effect_word},
    {"cold", effect, "cool", nullptr, 0, effect_word},
    {"contrasting", effect, "contrasty", nullptr, 0, effect_word},
    {"blur", unclear, nullptr, nullptr, 0, "no effect of the vocabulary blurs or sharpens"},
    {"blurry", unclear, nullptr, nullptr, 0, "no effect of the vocabulary blurs or sharpens"},
    {"sharpen", unclear, nullptr, nullptr, 0, "no effect of the vocabulary blurs or sharpens"},
    {"sharper", unclear, nullptr, nullptr, 0, "no effect of the vocabulary blurs or sharpens"},
    {"sharp", unclear, nullptr, nullptr, 0, "no effect of the vocabulary blurs or sharpens"},
    {"colorless", unclear, nullptr, nullptr, 0,
     "could mean less colourful or gray: say \"less colorful\" or \"more gray\""},

    // A negation turns a sentence round in ways a rewrite should not guess.
    {"not", unclear, nullptr, nullptr, 0, "negates: say \"less\" or leave the sentence out"},
    {"no", unclear, nullptr, nullptr, 0, "negates: say \"less\" or leave the sentence out"},
    {"don't", unclear, nullptr, nullptr, 0, "negates: say \"less\" or leave the sentence out"},
    {"dont", unclear, nullptr, nullptr, 0, "negates: say \"less\" or leave the sentence out"},
    {"never", unclear, nullptr, nullptr, 0, "negates: say \"less\" or leave the sentence out"},
    {"without", unclear, nullptr, nullptr, 0, "negates: say \"less\" or leave the sentence out"},

    // Words that could mean two things.
    {"deeper", unclear, nullptr, nullptr, 0,
     "could mean darker or more colourful: say \"more dark\" or \"more colorful\""},
    {"deep", unclear, nullptr, nullptr, 0,
     "could mean dark or colourful: say \"dark\", \"very-deep\" or \"colorful\""},
    {"paler", unclear, nullptr, nullptr, 0,
     "could mean lighter or less colourful: say \"more light\" or \"less colorful\""},
    {"softer", unclear, nullptr, nullptr, 0,
     "could mean less contrasty or hazier: say \"less contrasty\" or \"more hazy\""},
    {"richer", unclear, nullptr, nullptr, 0,
     "could mean more colourful or darker: say \"more colorful\" or \"more dark\""},
    {"natural", unclear, nullptr, nullptr, 0,
     "says no effect: say what to change, such as \"less colorful\" or \"more warm\""},
    {"pop", unclear, nullptr, nullptr, 0,
     "could mean more vivid or more contrasty: say \"more vivid\" or \"more contrasty\""},
    {"tone down", unclear, nullptr, nullptr, 0,
     "could mean less vivid, less bright or less contrasty: say which"},
    {"neutral", unclear, nullptr, nullptr, 0,
     "could mean less colourful or more gray: say \"less colorful\" or \"more gray\""},
};

// Pairs of a British spelling and the American one. The phrases in terms are spelled the American
// way only, so "skin colours" can match "skin colors", and "greyer" can match "grayer", only after
// this change. Whole words are listed, so each ending needs its own pair: "colour" does not cover
// "colours". A new term containing such a word should be added in the American spelling, with a
// pair here if its British form is missing.
constexpr spelling british[] = {
    {"colour", "color"},         {"colours", "colors"}, {"colourful", "colorful"},
    {"colourless", "colorless"}, {"grey", "gray"},      {"greys", "grays"},
    {"greyer", "grayer"},
};

}  // namespace

// The span refers to the constant array without copying it, and stays valid for the whole run. Its
// length comes from the array, so a new row needs no count changed.
std::span<const term> own_terms() { return terms; }
// Likewise a view of constant data; the pairs are in no order a search could rely on.
std::span<const spelling> spellings() { return british; }

}  // namespace colorphrase::tools::assistant
