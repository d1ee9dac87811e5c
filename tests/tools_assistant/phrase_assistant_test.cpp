// SPDX-License-Identifier: Apache-2.0
// The phrase assistant against a table of phrases written the way people type them. A rewrite
// is judged by its rules as the library reads them, compared with the rules of the canonical
// text it should become; the strings themselves may differ.
#include "assistant/phrase_assistant.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "assistant/assistant_tables.h"
#include "common/core_interface.h"
#include "common/phrase_diagnostics.h"
#include "test_random.h"

namespace colorphrase::tools {
namespace {

// What a row promises, matched one to one with the assistant's own answers in the table test:
// becomes stands for rewrite_outcome::rewritten, already_right for already_understood and
// no_rewrite for not_found. A new value needs its own case in the switch there, since the switch
// has no default and a row with an unhandled value would pass without checking anything.
enum class expect { becomes, already_right, no_rewrite };

// One row of the table. Rows are written as plain aggregates, so the order of the fields is part
// of the table's format: moving a field means rewriting every row. The pointers refer to string
// literals, which last for the whole run, so copying a row copies no text.
struct phrase_case {
  // Only a label for the reader of a failure. No check branches on it, so rows can be regrouped
  // without changing what is tested.
  const char* group;
  // Goes to rewrite_phrase exactly as written, so double spaces, line breaks, quotes and capitals
  // in a row are part of the case. It may be empty or blank but not null, as PrintTo streams it as
  // a C string.
  const char* said;
  // Decides which checks run, and with them whether canonical is read at all.
  expect outcome;
  // The two other outcomes leave it null, and their branches never touch it. A becomes row must
  // fill it in, because that branch hands it straight to read_with_library.
  const char* canonical;  // for becomes: text whose rules the rewrite must have
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// phrase_case. Without it a failing row would be shown as the raw bytes of the struct, which here
// are mostly pointer values. With it the parameter reads like "typo: Make reds more vivd.".
void PrintTo(const phrase_case& c, std::ostream* out) { *out << c.group << ": " << c.said; }

// Short names for the scoped enumerators, so that the outcome column of the table reads as a word.
// They must be declared before the table that uses them.
constexpr expect becomes = expect::becomes;
constexpr expect already_right = expect::already_right;
constexpr expect no_rewrite = expect::no_rewrite;

// Grouped by the kind of change. The "own" group was written before the assistant was tuned.
const phrase_case cases[] = {
    // Already wholly understood: no rewrite at all.
    {"right", "Make dark reds a lot more vivid.", already_right, nullptr},
    {"right", "make all colors except skin tones slightly less cool.", already_right, nullptr},
    {"right", "Make light reds more vivid. Make blues less dark.", already_right, nullptr},
    {"right", "Make reds more lighter.", already_right, nullptr},
    {"right", "", already_right, nullptr},
    {"right", "   ", already_right, nullptr},

    // Capitals, articles, fillers, punctuation.
    {"case", "MAKE REDS MORE VIVID.", becomes, "make reds more vivid."},
    {"case", "Make Reds More Vivid", becomes, "Make reds more vivid."},
    {"case", "make SKIN TONES less cool", becomes, "make skin tones less cool."},
    {"filler", "Make the reds warmer.", becomes, "Make reds more warm."},
    {"filler", "Please make the blues less dark!", becomes, "Make blues less dark."},
    {"filler", "Make the image a bit warmer overall.", becomes, "Make colors a little more warm."},
    {"filler", "Make reds more vivid, please.", becomes, "Make reds more vivid."},
    {"filler", "\"Make reds more vivid.\"", becomes, "Make reds more vivid."},
    {"filler", "The sky should be bluer.", becomes, "Make sky blues more blue."},
    {"filler", "I'd like the skin tones a bit less red.", becomes,
     "Make skin tones a little less red."},
    {"filler", "A bit more contrast, please.", becomes, "Make colors a little more contrasty."},

    // British spellings.
    {"spelling", "Make greys slightly warmer.", becomes, "Make grays slightly more warm."},
    {"spelling", "Make colours more colourful.", becomes, "Make colors more colorful."},
    {"spelling", "Make the reds greyer.", becomes, "Make reds more gray."},
    {"spelling", "Make red colours less dark.", becomes, "Make red colors less dark."},

    // Typos, by edit distance against the words known.
    {"typo", "Make reds more vivd.", becomes, "Make reds more vivid."},
    {"typo", "Make bleus less dark.", becomes, "Make blues less dark."},
    {"typo", "Make skin tones slightly wamer.", becomes, "Make skin tones slightly more warm."},
    {"typo", "Make greens mroe vivid.", becomes, "Make greens more vivid."},

    // Comparatives with and without an amount.
    {"comparative", "make skin tones a bit warmer", becomes, "make skin tones a little more warm."},
    {"comparative", "Make blues much more vivid.", becomes, "Make blues a lot more vivid."},
    {"comparative", "Make reds a touch cooler.", becomes, "Make reds a little more cool."},
    {"comparative", "Make yellows slightly brighter.", becomes,
     "Make yellows slightly more bright."},
    {"comparative", "Make greens far less vivid.", becomes, "Make greens considerably less vivid."},
    {"comparative", "Make reds vivid.", becomes, "Make reds more vivid."},
    {"comparative", "Make the shadows too dark? no, lighter", no_rewrite, nullptr},

    // Lists and second clauses.
    {"list", "Make reds, greens and blues more vivid.", becomes,
     "Make reds more vivid. Make greens more vivid. Make blues more vivid."},
    {"list", "Make reds and blues warmer.", becomes, "Make reds more warm. Make blues more warm."},
    {"clause", "Make reds more vivid and blues less dark.", becomes,
     "Make reds more vivid. Make blues less dark."},
    {"clause", "Make reds more vivid; make blues less dark.", becomes,
     "Make reds more vivid. Make blues less dark."},
    {"clause", "Make reds more vivid! Make blues less dark!", becomes,
     "Make reds more vivid. Make blues less dark."},
    {"clause", "Make reds more vivid, blues less dark.", becomes,
     "Make reds more vivid. Make blues less dark."},
    {"clause", "Make reds more vivid and less dark.", becomes,
     "Make reds more vivid. Make reds less dark."},
    {"clause", "Make reds a little less vivid and dark.", becomes,
     "Make reds a little less vivid. Make reds a little less dark."},
    {"clause", "Reduce contrast and saturation.", becomes,
     "Make colors less contrasty. Make colors less saturated."},
    {"clause", "Make reds warmer\nmake blues cooler", becomes,
     "Make reds more warm. make blues more cool."},
    {"list", "Brighten the shadows and highlights.", becomes,
     "Make dark colors more bright. Make light colors more bright."},
    {"list", "Increase contrast in the reds and blues, and make greens warmer.", becomes,
     "Make reds more contrasty. Make blues more contrasty. Make greens more warm."},

    // Verbs that name an effect.
    {"verb", "Brighten the image.", becomes, "Make colors more bright."},
    {"verb", "Darken the sky a little.", becomes, "Make sky blues a little more dark."},
    {"verb", "Increase contrast.", becomes, "Make colors more contrasty."},
    {"verb", "Saturate the reds.", becomes, "Make reds more saturated."},
    {"verb", "Desaturate the greens slightly.", becomes, "Make greens slightly less saturated."},
    {"verb", "Warm up the skin tones.", becomes, "Make skin tones more warm."},
    {"verb", "Cool down the blues.", becomes, "Make blues more cool."},
    {"verb", "Add some warmth to the skin tones.", becomes, "Make skin tones more warm."},
    {"verb", "Increase the brightness of the highlights a little.", becomes,
     "Make light colors a little more bright."},

    // Noun phrases for colour classes.
    {"class", "Make the shadows lighter.", becomes, "Make dark colors more light."},
    {"class", "Make the highlights a bit cooler.", becomes,
     "Make light colors a little more cool."},
    {"class", "Make the sky more vivid.", becomes, "Make sky blues more vivid."},
    {"class", "Make the foliage greener.", becomes, "Make foliage greens more green."},
    {"class", "Make skin warmer.", becomes, "Make skin tones more warm."},
    {"class", "Make everything less contrasty.", becomes, "Make colors less contrasty."},
    {"class", "Make red more vivid.", becomes, "Make reds more vivid."},

    // The trials beyond those above.
    {"issue", "Make skin tones a little warmer.", becomes, "Make skin tones a little more warm."},
    {"issue", "Make the greens slightly less vivid.", becomes, "Make greens slightly less vivid."},
    {"issue", "Make all colours a touch warmer.", becomes, "Make all colors a little more warm."},
    {"issue", "Make the grey colours cooler.", becomes, "Make gray colors more cool."},
    {"issue", "make the image more colourful", becomes, "make colors more colorful."},
    {"issue", "Darken the shadows.", becomes, "Make dark colors more dark."},
    {"issue", "Brighten the highlights a bit.", becomes, "Make light colors a little more bright."},
    {"issue", "Increase contrast in the shadows.", becomes, "Make dark colors more contrasty."},
    {"issue", "Make the foliage a bit more vivid.", becomes,
     "Make foliage greens a little more vivid."},
    {"issue", "Make everything slightly cooler!", becomes, "Make colors slightly more cool."},
    {"issue", "Make the sky much bluer.", becomes, "Make sky blues a lot more blue."},
    {"issue", "Make skin tones much more warm.", becomes, "Make skin tones a lot more warm."},
    {"issue", "Make reds more vivid; blues less dark.", becomes,
     "Make reds more vivid. Make blues less dark."},
    {"issue", "Please make the reds more vivid overall.", becomes, "Make reds more vivid."},
    {"issue", "Make reds, oranges and yellows a bit warmer.", becomes,
     "Make reds a little more warm. Make oranges a little more warm. "
     "Make yellows a little more warm."},

    // My own forty-odd, written before the assistant was tuned.
    {"own", "Make the sky bluer.", becomes, "Make sky blues more blue."},
    {"own", "Please make skin tones a little warmer.", becomes,
     "Make skin tones a little more warm."},
    {"own", "make the greens more vivid", becomes, "make greens more vivid"},
    {"own", "Brighten the shadows.", becomes, "Make dark colors more bright."},
    {"own", "Darken the highlights slightly.", becomes, "Make light colors slightly more dark."},
    {"own", "Reduce the saturation of the blues.", becomes, "Make blues less saturated."},
    {"own", "Make the whole image a bit cooler.", becomes, "Make colors a little more cool."},
    {"own", "Make everything warmer!", becomes, "Make colors more warm."},
    {"own", "Cool down the blues a little.", becomes, "Make blues a little more cool."},
    {"own", "Make reds and oranges more vivid.", becomes,
     "Make reds more vivid. Make oranges more vivid."},
    {"own", "Make yellows, oranges and browns a lot warmer.", becomes,
     "Make yellows a lot more warm. Make oranges a lot more warm. Make browns a lot more warm."},
    {"own", "Make the reds less saturated and the blues more saturated.", becomes,
     "Make reds less saturated. Make blues more saturated."},
    {"own", "Make dark blues much darker.", becomes, "Make dark blues a lot more dark."},
    {"own", "Make light greens slightly lighter.", becomes,
     "Make light greens slightly more light."},
    {"own", "Make the greys cooler.", becomes, "Make grays more cool."},
    {"own", "Make purpels more vivid.", becomes, "Make purples more vivid."},
    {"own", "Make skin tones les warm.", becomes, "Make skin tones less warm."},
    {"own", "Make the image brighter overall.", becomes, "Make colors more bright."},
    {"own", "The shadows are too dark.", becomes, "Make dark colors less dark."},
    {"own", "Reds look too strong.", becomes, "Make reds less strong."},
    {"own", "Make everything except skin tones cooler.", becomes,
     "Make all colors except skin tones more cool."},
    {"own", "Make very dark reds lighter.", becomes, "Make very-dark reds more light."},
    {"own", "MAKE BLUES LESS DARK", becomes, "make blues less dark"},
    {"own", "Make sky blues more vivid; make skin tones warmer.", becomes,
     "Make sky blues more vivid. Make skin tones more warm."},
    {"own", "Lighten the midtones a touch.", becomes, "Make medium colors a little more light."},
    {"own", "Make the pinks a bit less pink.", becomes, "Make pinks a little less pink."},
    {"own", "Make the browns considerably warmer and the greens much cooler.", becomes,
     "Make browns considerably more warm. Make greens a lot more cool."},
    {"own", "Make the whites whiter.", becomes, "Make whites more white."},
    {"own", "Make the photo more lively.", becomes, "Make colors more lively."},
    {"own", "Make reds redder and less dark.", becomes, "Make reds more red. Make reds less dark."},
    {"own", "Make the skin slightly less red.", becomes, "Make skin tones slightly less red."},
    {"own", "Boost the contrast in the highlights.", becomes, "Make light colors more contrasty."},
    {"own", "Make the blues a lot less cyan.", becomes, "Make blues a lot less cyan."},
    {"own", "make it warmer please", becomes, "make colors more warm"},
    {"own", "Make reds warmer, greens cooler.", becomes,
     "Make reds more warm. Make greens more cool."},
    {"own", "Make the oranges slightly more saturated.", becomes,
     "Make oranges slightly more saturated."},
    {"own", "Make magentas a little less purple.", already_right, nullptr},
    {"own", "Make the yellow-greens a bit more yellow.", becomes,
     "Make yellow-greens a little more yellow."},
    {"own", "Make pale blues more vivid.", already_right, nullptr},
    {"own", "Make the blacks blacker and the whites whiter.", becomes,
     "Make blacks more black. Make whites more white."},
    {"own", "Make the reds slightly hazier.", becomes, "Make reds slightly more hazy."},
    {"own", "Make the entire image a little less foggy.", becomes,
     "Make colors a little less foggy."},
    {"own", "Make the blacks deeper.", no_rewrite, nullptr},
    {"own", "Make the reds pop.", no_rewrite, nullptr},
    {"own", "Make bright reds darker.", no_rewrite, nullptr},
    {"own", "Make dark reds and greens more vivid.", no_rewrite, nullptr},
    {"own", "Make the image 10% warmer.", no_rewrite, nullptr},
    {"own", "Make greys more neutral.", no_rewrite, nullptr},

    // Problem statements and degree words, written before the assistant learnt them: a print
    // someone did not like, described the way people describe it, asks for the opposite.
    {"problem", "Too much contrast.", becomes, "Make colors less contrasty."},
    {"problem", "Way too much contrast in the shadows.", becomes,
     "Make dark colors a lot less contrasty."},
    {"problem", "The print came out too dark.", becomes, "Make colors less dark."},
    {"problem", "The print came out a bit too dark.", becomes, "Make colors a little less dark."},
    {"problem", "Skin tones came out far too red.", becomes, "Make skin tones a lot less red."},
    {"problem", "The image is slightly too warm.", becomes, "Make colors slightly less warm."},
    {"problem", "Greens appear much too vivid.", becomes, "Make greens a lot less vivid."},
    {"problem", "Everything seems way too bright.", becomes, "Make colors a lot less bright."},
    {"problem", "The sky looks too cyan.", becomes, "Make sky blues less cyan."},
    {"problem", "The reds are a little too dark.", becomes, "Make reds a little less dark."},
    {"problem", "Blues are a tad too purple.", becomes, "Make blues a little less purple."},
    {"problem", "The image is too cold.", becomes, "Make colors less cool."},
    {"problem", "Way too warm.", becomes, "Make colors a lot less warm."},
    {"problem", "Too dark.", becomes, "Make colors less dark."},
    {"problem", "Slightly too much saturation.", becomes, "Make colors slightly less saturated."},
    {"problem", "Much too vivid.", becomes, "Make colors a lot less vivid."},
    {"problem", "The highlights came out a bit too warm.", becomes,
     "Make light colors a little less warm."},
    {"problem", "The photo comes out too flat.", becomes, "Make colors less flat."},
    {"problem", "Skin tones look a bit too orange.", becomes,
     "Make skin tones a little less orange."},
    {"problem", "There is too much red in the skin tones.", becomes, "Make skin tones less red."},
    {"problem", "The reds are too dark and too vivid.", becomes,
     "Make reds less dark. Make reds less vivid."},
    {"problem", "Shadows are too dark & highlights too bright.", becomes,
     "Make dark colors less dark. Make light colors less bright."},
    {"problem", "The print is far too dim.", becomes, "Make colors a lot more bright."},
    {"problem", "The greens look too muted.", becomes, "Make greens more vivid."},
    {"problem", "It's too dark.", becomes, "Make colors less dark."},
    {"problem", "Not enough contrast.", becomes, "Make colors more contrasty."},
    {"problem", "The skin tones are not warm enough.", becomes, "Make skin tones more warm."},
    {"problem", "The greens aren't vivid enough.", becomes, "Make greens more vivid."},
    {"problem", "The print is not bright enough.", becomes, "Make colors more bright."},
    {"problem", "The whites look a little blue.", becomes, "Make whites a little less blue."},
    {"problem", "The grays look slightly green.", becomes, "Make grays slightly less green."},
    {"problem", "Skin tones look a bit yellow.", becomes, "Make skin tones a little less yellow."},
    {"problem", "The print looks dull.", becomes, "Make colors less dull."},
    {"problem", "The photo looks a bit flat.", becomes, "Make colors a little less flat."},
    {"problem", "The image seems a little hazy.", becomes, "Make colors a little less hazy."},
    {"problem", "A bit more punch.", becomes, "Make colors a little more vivid."},
    {"problem", "Slightly brighter please.", becomes, "Make colors slightly more bright."},
    {"problem", "A little warmer.", becomes, "Make colors a little more warm."},
    {"problem", "A touch less contrast.", becomes, "Make colors a little less contrasty."},
    {"problem", "Much more punch in the greens.", becomes, "Make greens a lot more vivid."},
    {"problem", "Far less saturation in the reds.", becomes,
     "Make reds considerably less saturated."},
    {"problem", "Slightly cooler skin tones.", becomes, "Make skin tones slightly more cool."},
    {"problem", "Make reds warmer & blues cooler.", becomes,
     "Make reds more warm. Make blues more cool."},
    {"problem", "Slightly brighter + more contrast.", becomes,
     "Make colors slightly more bright. Make colors more contrasty."},
    {"problem", "Reds & oranges are too dark.", becomes,
     "Make reds less dark. Make oranges less dark."},
    // A look that names no fault, or a fix that could go two ways: no guess.
    {"problem", "Blacks are not deep enough.", no_rewrite, nullptr},
    {"problem", "Everything looks a bit washed out.", no_rewrite, nullptr},
    {"problem", "The reds look dark.", no_rewrite, nullptr},
    {"problem", "The skin tones are too pale.", no_rewrite, nullptr},
    {"problem", "Make it pop.", no_rewrite, nullptr},
    {"problem", "The reds are too.", no_rewrite, nullptr},
    {"problem", "Too much.", no_rewrite, nullptr},
    {"problem", "The print looks wrong.", no_rewrite, nullptr},
    {"problem", "The reds are not too dark.", no_rewrite, nullptr},

    // A trial by someone who had seen only the issue and the vocabulary, written before running
    // the assistant; phrases the groups above already hold are left out.
    {"trial", "The reds came out way too orange.", becomes, "Make reds a lot less orange."},
    {"trial", "Everything looks slightly too dark.", becomes, "Make colors slightly less dark."},
    {"trial", "Not enough punch.", becomes, "Make colors more punchy."},
    {"trial", "The grays look a bit pink.", becomes, "Make grays a little less pink."},
    {"trial", "A tad warmer.", becomes, "Make colors a little more warm."},
    {"trial", "Much less contrast please.", becomes, "Make colors a lot less contrasty."},
    {"trial", "The skin tones are far too red.", becomes, "Make skin tones a lot less red."},
    {"trial", "The print is much too dark.", becomes, "Make colors a lot less dark."},
    {"trial", "The image seems a bit too cool.", becomes, "Make colors a little less cool."},
    {"trial", "Greens appear too yellow.", becomes, "Make greens less yellow."},
    {"trial", "The blues came out slightly too purple.", becomes,
     "Make blues slightly less purple."},
    {"trial", "The sky blues look too cyan.", becomes, "Make sky blues less cyan."},
    {"trial", "Looks off.", no_rewrite, nullptr},
    {"trial", "The print looks muddy.", no_rewrite, nullptr},
    {"trial", "Blacks a bit darker & whites a bit brighter.", becomes,
     "Make blacks a little more dark. Make whites a little more bright."},
    {"trial", "Reds less orange + greens more vivid.", becomes,
     "Make reds less orange. Make greens more vivid."},
    {"trial", "A little warmer + slightly less contrast.", becomes,
     "Make colors a little more warm. Make colors slightly less contrasty."},
    {"trial", "Everything is too flat.", becomes, "Make colors less flat."},
    {"trial", "The image is way too saturated.", becomes, "Make colors a lot less saturated."},
    {"trial", "The print came out a little too light.", becomes,
     "Make colors a little less light."},
    {"trial", "Pinks look too magenta.", becomes, "Make pinks less magenta."},
    {"trial", "Yellows are slightly too green.", becomes, "Make yellows slightly less green."},
    {"trial", "The browns came out much too red.", becomes, "Make browns a lot less red."},
    {"trial", "Dark reds are too dark.", becomes, "Make dark reds less dark."},
    {"trial", "Pale blues look a bit too gray.", becomes, "Make pale blues a little less gray."},
    {"trial", "Much more contrast.", becomes, "Make colors a lot more contrasty."},
    {"trial", "Slightly cooler please.", becomes, "Make colors slightly more cool."},
    {"trial", "A lot less yellow.", becomes, "Make colors a lot less yellow."},
    {"trial", "Way too hazy.", becomes, "Make colors a lot less hazy."},
    {"trial", "It's too dull.", becomes, "Make colors less dull."},
    {"trial", "The oranges look too brown.", becomes, "Make oranges less brown."},
    {"trial", "Skin tones are a bit too pink.", becomes, "Make skin tones a little less pink."},
    {"trial", "Not bright enough.", becomes, "Make colors more bright."},
    {"trial", "The whites are not white enough.", becomes, "Make whites more white."},
    {"trial", "Colors are too vivid.", becomes, "Make colors less vivid."},
    {"trial", "Too warm.", becomes, "Make colors less warm."},
    {"trial", "The print is too dark & too contrasty.", becomes,
     "Make colors less dark. Make colors less contrasty."},
    {"trial", "Everything looks way too green.", becomes, "Make colors a lot less green."},
    {"trial", "The grays seem slightly too warm.", becomes, "Make grays slightly less warm."},
    {"trial", "Fix the colors.", no_rewrite, nullptr},
    {"trial", "Washed out.", no_rewrite, nullptr},
    {"trial", "The purples came out too blue.", becomes, "Make purples less blue."},
    {"trial", "Blacks look too gray.", becomes, "Make blacks less gray."},
    {"trial", "The reds are too much.", no_rewrite, nullptr},
    {"trial", "Make it less harsh.", no_rewrite, nullptr},
    {"trial", "A bit too much yellow.", becomes, "Make colors a little less yellow."},
    {"trial", "The image seems a bit dark.", becomes, "Make colors a little less dark."},
    {"trial", "Far too bright.", becomes, "Make colors a lot less bright."},
    {"trial", "Slightly too much magenta in the skin tones.", becomes,
     "Make skin tones slightly less magenta."},
    {"trial", "Greens are fine.", no_rewrite, nullptr},
    {"trial", "The reds aren't red enough.", becomes, "Make reds more red."},
    {"trial", "Too orange.", becomes, "Make colors less orange."},
    {"trial", "A touch lighter.", becomes, "Make colors a little more light."},
    {"trial", "Somewhat too cool.", becomes, "Make colors slightly less cool."},

    // No rewrite where a guess would be needed, or words are left over.
    {"none", "Make reds more", no_rewrite, nullptr},
    {"none", "Make reds and blues", no_rewrite, nullptr},
    {"none", "Make reds more vivid like a sunset.", no_rewrite, nullptr},
    {"none", "Make the reds paler.", no_rewrite, nullptr},
    {"none", "Make reds completely warmer.", no_rewrite, nullptr},
    {"none", "Make reds more vivid and blus less dark.", no_rewrite, nullptr},
    {"none", "The reds are dark.", no_rewrite, nullptr},
    {"none", "Make reds less vivid and blues dark.", no_rewrite, nullptr},
    {"none", "Darken and desaturate the reds.", no_rewrite, nullptr},
    {"none", "Make reds warmer but not too warm.", no_rewrite, nullptr},
    {"none", "Don't make the reds warmer.", no_rewrite, nullptr},
    {"none", "Make the reds warmer. Make it less dark.", no_rewrite, nullptr},
    {"none", "Make reds and it warmer.", no_rewrite, nullptr},
    {"none", "Increase the contrast and the reds.", no_rewrite, nullptr},
    {"none", "Reds vivid.", no_rewrite, nullptr},
    {"none", "Contrast.", no_rewrite, nullptr},
    {"none", "Tone down the reds.", no_rewrite, nullptr},
    {"none", "Make the vibrance down.", no_rewrite, nullptr},
    {"none", "Make the shadows vivid and moderate.", no_rewrite, nullptr},
    {"none", "Make reds more vivid. Less dark.", no_rewrite, nullptr},
    {"none", "Make reds more vivid. Slightly brighter.", no_rewrite, nullptr},
};

// Adds nothing to the GoogleTest base. It exists to give the parameterised test a suite name and
// the type of its parameter, so each row runs as a test of its own and one failing row does not
// stop the others.
class phrase_assistant_table : public ::testing::TestWithParam<phrase_case> {};

// Calls the assistant once for the row and judges the answer by the promised outcome. For a
// becomes row the rewrite and the canonical text both go through read_with_library and only the
// readings are compared. So the row "Make reds warmer\nmake blues cooler" holds whatever capitals
// or spacing the rewrite chooses, as long as it yields the rules of "Make reds more warm. make
// blues more cool."
TEST_P(phrase_assistant_table, rewrite_reads_as_the_canonical_rules) {
  const phrase_case& c = GetParam();
  const phrase_rewrite rewrite = rewrite_phrase(c.said);
  // The short names would do here too; what matters is that each enumerator has a branch, because
  // falling out of the switch counts as a pass.
  switch (c.outcome) {
    case expect::already_right:
      // Streaming the text shows, on failure, which rewrite was offered for a phrase that needed
      // none.
      EXPECT_EQ(rewrite.outcome, rewrite_outcome::already_understood) << rewrite.text;
      // A phrase that needs no change must not come back with a text, not even a copy of the
      // input. The blank rows are held to the same rule.
      EXPECT_TRUE(rewrite.text.empty());
      break;
    case expect::no_rewrite:
      // If the assistant guessed where it should have declined, the message shows the guess.
      EXPECT_EQ(rewrite.outcome, rewrite_outcome::not_found) << rewrite.text;
      // Declining is an answer the user sees, so it has to say why. Here only the presence of a
      // reason is checked; says_why_no_rewrite_was_found looks at the wording.
      EXPECT_FALSE(rewrite.reason.empty());
      break;
    case expect::becomes: {
      // Has to stop the row rather than go on, since the checks below read a text that only a
      // rewrite fills in. The reason is printed because on failure it usually tells which word
      // stood in the way.
      ASSERT_EQ(rewrite.outcome, rewrite_outcome::rewritten) << rewrite.reason;
      // Even a rewrite that alters nothing but letters must own up to it: "MAKE BLUES LESS DARK"
      // has no word to replace, yet at least one change has to be listed.
      EXPECT_FALSE(rewrite.changes.empty());
      // The expected rules are derived from text at run time and not spelled out in the table, so
      // the rows stay valid if the library changes the way it represents a rule.
      const library_reading wanted = read_with_library(c.canonical);
      // Checks the table, not the assistant. A slip in a canonical text would otherwise show up as
      // a wrong rewrite, or make two partial readings look equal, so the row stops here and names
      // the text at fault.
      ASSERT_TRUE(wanted.understood) << "the table's canonical text: " << c.canonical;
      const library_reading got = read_with_library(rewrite.text);
      // Kept apart from the comparison of rules, because equal rules alone do not show that the
      // library understood the whole rewrite. It does not stop the row, so a failure here still
      // prints the difference in rules below.
      EXPECT_TRUE(got.understood) << rewrite.text;
      // Order and number of rules count as far as the equality of the rules does. "Make reds and
      // blues warmer." therefore needs a rewrite that yields the rules of two sentences, one for
      // reds and one for blues, and a rewrite that dropped the blues would fail here although it
      // is understood.
      EXPECT_EQ(got.rules, wanted.rules) << "rewrite: " << rewrite.text;
      break;
    }
  }
}

// Copies the rows and numbers the tests from 0 in table order, so
// phrases/phrase_assistant_table.rewrite_reads_as_the_canonical_rules/0 is "Make dark reds a lot
// more vivid." A row put in the middle shifts the number of every row after it, so a filter that
// picks a test by number must be adjusted.
INSTANTIATE_TEST_SUITE_P(phrases, phrase_assistant_table, ::testing::ValuesIn(cases));

// Each change names what it replaced and why; "and blues" is never read as "sky blues".
TEST(phrase_assistant, changes_carry_their_reasons) {
  // One phrase that needs several kinds of change at once: an article to drop, a comparative to
  // spell out and a second clause that has no verb of its own. Its "blues" is a whole known word
  // and must stay as it is.
  const phrase_rewrite rewrite = rewrite_phrase("Make the reds warmer and blues less dark.");
  // The loop below would find no changes to look at without a rewrite, so the test ends here and
  // prints why none was found.
  ASSERT_TRUE(rewrite.found()) << rewrite.reason;
  // Searches the whole rewrite, since "sky" does not occur in the input and could only come from a
  // wrong replacement of "blues".
  EXPECT_EQ(rewrite.text.find("sky"), std::string::npos) << rewrite.text;
  // Flags instead of fixed positions in the list: the assistant may record its changes in another
  // order, or record more of them, without breaking this test.
  bool article = false, comparative = false;
  for (const auto& change : rewrite.changes) {
    // Holds for each change, also for those the two flags do not look for.
    EXPECT_FALSE(change.reason.empty());
    // A dropped word is recorded as a change to nothing, with the word itself in from.
    if (change.from == "the" && change.to.empty()) article = true;
    // A comparative is one change from one word to two, not a removal followed by an insertion. A
    // caller that shows the changes can rely on seeing "warmer" beside "more warm".
    if (change.from == "warmer" && change.to == "more warm") comparative = true;
  }
  EXPECT_TRUE(article);
  EXPECT_TRUE(comparative);
}

// The single-word suggestions beside the rewrite keep the meaning too: "and blues" is never
// offered as a misspelt "sky blues".
TEST(phrase_assistant, suggestions_never_swap_a_whole_word) {
  // Uses explain_phrase, whose suggestions are separate from the changes of a rewrite, so the rule
  // has to be checked here again.
  const phrase_explanation e = explain_phrase("Make reds more vivid and blues less dark.");
  // Puts no demand on how many suggestions there are; none at all is fine for a phrase in which
  // every word is spelt correctly.
  for (const auto& s : e.suggestions) EXPECT_EQ(s.replacement.find("sky"), std::string::npos);
  const phrase_explanation typo = explain_phrase("Make skin tonez more vivid.");
  // Needed before front(), which has no defined result on an empty list.
  ASSERT_FALSE(typo.suggestions.empty());
  // The best suggestion must come first, and it covers the whole two-word term: "tonez" is the
  // only misspelt word, yet the replacement is "skin tones" and not just "tones".
  EXPECT_EQ(typo.suggestions.front().replacement, "skin tones");
}

// Covers a text of two sentences of which only the second needs work, which is where keeping the
// first one untouched can go wrong.
TEST(phrase_assistant, is_deterministic_and_keeps_understood_sentences_as_written) {
  // The double space and the small "make" are deliberate. The first sentence is understood despite
  // them, so any tidying of it would show in the check of the beginning below. The second sentence
  // has an article and a comparative, which force a rewrite.
  const char* text = "make  reds more vivid. Make the blues warmer.";
  const phrase_rewrite first = rewrite_phrase(text);
  const phrase_rewrite second = rewrite_phrase(text);
  ASSERT_TRUE(first.found()) << first.reason;
  // Would catch an answer that depends on state kept between calls. The test with random texts
  // compares the outcome and the number of changes as well.
  EXPECT_EQ(first.text, second.text);
  // rfind with position 0 can match only at the very start, so this is a test for a prefix: 0
  // means the rewrite begins with the sentence as typed, both spaces included, and npos means it
  // does not.
  EXPECT_EQ(first.text.rfind("make  reds more vivid.", 0), 0u) << first.text;
}

TEST(phrase_assistant, says_why_no_rewrite_was_found) {
  // The quotation marks are part of what is looked for. The reason has to quote the word the user
  // typed, and the same letters elsewhere in the sentence do not count.
  EXPECT_NE(rewrite_phrase("Make reds more vivid like a sunset.").reason.find("\"like\""),
            std::string::npos);
  // A word that looks like an ordinary comparative but gets no rewrite. The reason must name it in
  // the form typed, "deeper", and not a base form such as "deep".
  EXPECT_NE(rewrite_phrase("Make the blacks deeper.").reason.find("\"deeper\""), std::string::npos);
  // Outside text in a reason reads as the rest of the tools show it: characters as they are,
  // control characters and bytes that are not UTF-8 escaped.
  EXPECT_NE(rewrite_phrase("h\xC3\xA9llo w\xC3\xB6rld").reason.find("\"h\xC3\xA9llo\""),
            std::string::npos);
  // The input holds the single byte FF, which never occurs in UTF-8. The reason must show it as
  // four characters, a backslash, x and two small f, while the letters before it stay readable.
  // The space after \xFF in the input also ends the escape; a hexadecimal digit there would be
  // taken as part of it.
  EXPECT_NE(rewrite_phrase("Make reds zz\xFF more vivid.").reason.find("\"zz\\xff\""),
            std::string::npos);
}

// Texts thrown together from known words, near misses and punctuation: whatever comes back is
// the same every time, a rewrite is wholly understood by the library, and understood stays so.
TEST(phrase_assistant, any_text_gets_a_consistent_answer) {
  // Pieces the tables do not supply: punctuation that ends or joins clauses, a line break, quotes,
  // a no-break space in UTF-8, a byte that is not UTF-8, odd capitals, misspellings and a word
  // that is no word at all.
  std::vector<std::string> pool = {",",     ".",        "!",     ";",    ":",       "\n",    "\"",
                                   "'",     "\xC2\xA0", "\xFF",  "Reds", "COLOURS", "Greys", "vivd",
                                   "wamer", "teh",      "xyzzy", "10%",  "(",       "-"};
  // Taken from the tables and not listed by hand, so a new term is tried here without a change to
  // this test.
  for (const assistant::term& t : assistant::own_terms()) pool.emplace_back(t.said);
  // Counts in int because an unscoped enumeration has no ++ of its own. Both ends are included, so
  // the loop depends on the values running without gaps from category_qualifier to category_verb;
  // a category placed outside that range would not reach the pool. Entries with an empty phrase
  // are skipped, as they would add nothing to a text.
  for (int category = category_qualifier; category <= category_verb; ++category)
    for (const phrase_entry& entry : phrases_of(static_cast<word_category>(category)))
      if (*entry.phrase != 0) pool.emplace_back(entry.phrase);
  // The seed is fixed, so a failing text comes back on the next run. Adding a term to the pool
  // changes the texts that are drawn from then on.
  test_support::test_random random{20261224};
  // Counts how often the branch for rewrites is reached, for the check after the loop.
  int rewritten = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    // The 1 keeps every text from being built of no pieces; with below(10) giving 0 to 9, a text
    // has 1 to 10 of them.
    const uint32_t pieces = 1 + random.below(10);
    // About one piece in four is joined without a space. That puts punctuation right behind a
    // word, as people type it, and also runs words together, as in "Redsvivd", which the assistant
    // has to survive without reading past a word's end.
    for (uint32_t k = 0; k < pieces; ++k)
      text += (random.below(4) == 0 ? "" : " ") + pool[random.below(pool.size())];
    // The two calls follow each other directly on the same text, so any difference between them
    // comes from the assistant itself.
    const phrase_rewrite first = rewrite_phrase(text);
    const phrase_rewrite again = rewrite_phrase(text);
    // These three stop the whole test at the first text that gets two different answers, since the
    // checks below would judge only one of them. The text is printed so that it can become a row
    // of the table.
    ASSERT_EQ(first.outcome, again.outcome) << text;
    ASSERT_EQ(first.text, again.text) << text;
    // Compares how many changes there are, not what they say.
    ASSERT_EQ(first.changes.size(), again.changes.size()) << text;
    if (first.outcome == rewrite_outcome::already_understood) {
      // The assistant's claim is checked against the library: it may not call a phrase understood
      // that the library reads only in part.
      EXPECT_TRUE(read_with_library(text).understood) << text;
    } else if (first.found()) {
      ++rewritten;
      const library_reading reading = read_with_library(first.text);
      // The rules must be there as well, because being understood is not enough: the table counts
      // a blank text as already right, so a rewrite that had lost all its content could otherwise
      // pass.
      EXPECT_TRUE(reading.understood && !reading.rules.empty()) << text << " -> " << first.text;
      // A rewrite is final. "Make the reds warmer." may become "Make reds more warm.", but that
      // text given back must need no further change, or a user who accepts a rewrite would be
      // offered another one.
      EXPECT_EQ(rewrite_phrase(first.text).outcome, rewrite_outcome::already_understood)
          << first.text;
      // Keeps the rule of the table for texts nobody thought of: no rewrite without saying what
      // was changed.
      EXPECT_FALSE(first.changes.empty()) << text;
    } else {
      // Applies to odd input too, such as a text of nothing but punctuation or stray bytes, if the
      // assistant declines it.
      EXPECT_FALSE(first.reason.empty()) << text;
    }
  }
  // Without this the test could pass while checking nothing about rewrites: if all 3000 texts were
  // declined or already understood, the branch above would never run.
  EXPECT_GT(rewritten, 0);
}

// docs/phrases.md is where phrase writers see what is understood: every term and spelling of the
// tables stands there.
TEST(phrase_assistant, docs_list_every_term_of_the_tables) {
  // PHRASES_DOC must expand to a string with a path that can be opened from the directory the test
  // runs in.
  std::ifstream in(PHRASES_DOC);
  // Stops here if the document cannot be opened. Otherwise the text would be empty and every term
  // would be reported as missing, which hides the real cause.
  ASSERT_TRUE(in) << PHRASES_DOC;
  std::stringstream doc;
  doc << in.rdbuf();
  // The backquotes are part of the search, so a term must stand in a code span of its own, spelt
  // exactly as in the table. A mention in running text, or inside a longer span such as `more
  // vivid` for "vivid", does not count. Every missing term is reported, not just the first.
  for (const assistant::term& t : assistant::own_terms())
    EXPECT_NE(doc.str().find(std::string("`") + t.said + "`"), std::string::npos) << t.said;
  // Looks for the spelling as people type it. What it is turned into is not checked against the
  // document.
  for (const assistant::spelling& s : assistant::spellings())
    EXPECT_NE(doc.str().find(std::string("`") + s.said + "`"), std::string::npos) << s.said;
}

}  // namespace
}  // namespace colorphrase::tools
