// SPDX-License-Identifier: Apache-2.0
// The exported phrase report and version: what a driver checks before printing.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "colorphrase/colorphrase.h"

namespace {

// A sentence may open with any of these three kinds of word, so a stop where a new sentence could
// begin reports them all. The cases below add a bit when the current sentence could also have gone
// on.
constexpr uint32_t sentence_start =
    COLORPHRASE_EXPECTS_VERB | COLORPHRASE_EXPECTS_QUALIFIER | COLORPHRASE_EXPECTS_COLOR_CLASS;

struct report_case {
  const char* text;
  uint32_t rules;
  // Compared by content, so it must be the exact tail of text, final full stop included.
  const char* stop;  // the rest of the text where reading stops, nullptr for none
  uint32_t expected;
};

TEST(PhraseReport, CountsRulesAndSaysWhereAndWhatWasExpected) {
  // A null stop alone does not mean a complete phrase. "Make dark reds" runs out of words, so
  // nothing is left to point at, yet expected still names the amount. Only expected 0 marks a text
  // that ended well. In the third case the first sentence counts as 1 rule, and the stop lies
  // after the second "Make", at the word that could not be read.
  const report_case cases[] = {
      {"Make dark reds a lot more vivid. make all colors except skin tones slightly less cool.", 2,
       nullptr, 0},
      {"", 0, nullptr, 0},
      {"Make dark reds a lot more vivid. Make bright greens more vivid.", 1,
       "bright greens more vivid.", sentence_start},
      {"Make reds a lot more purplish.", 0, "purplish.",
       sentence_start | COLORPHRASE_EXPECTS_EFFECT},
      {"Make dark reds somewhat vivid.", 0, "somewhat vivid.",
       sentence_start | COLORPHRASE_EXPECTS_AMOUNT},
      {"Make dark reds", 0, nullptr, COLORPHRASE_EXPECTS_AMOUNT},
      {"Make dark", 0, nullptr, COLORPHRASE_EXPECTS_COLOR_CLASS},
      {"Please make reds more vivid.", 0, "Please make reds more vivid.", sentence_start},
  };
  for (const report_case& c : cases) {
    // Left uninitialised on purpose of the check: a call that returns 0 has to fill all three
    // fields, whatever the text.
    colorphrase_phrase_report report;
    ASSERT_EQ(colorphrase_report_phrase(c.text, &report), 0) << c.text;
    EXPECT_EQ(report.rule_count, c.rules) << c.text;
    if (c.stop == nullptr) {
      EXPECT_EQ(report.stopped_at, nullptr) << c.text;
    } else {
      ASSERT_NE(report.stopped_at, nullptr) << c.text;
      EXPECT_STREQ(report.stopped_at, c.stop) << c.text;
    }
    EXPECT_EQ(report.expected, c.expected) << c.text;

    // The same stop as the pass leaves in the host's text pointer.
    const char* host_text = c.text;
    // One valid pixel, processed in place, gives the pass something to work on. Its resulting
    // bytes are not compared.
    unsigned char pixel[3] = {10, 20, 30};
    unsigned char* slots[3] = {&pixel[0], &pixel[1], &pixel[2]};
    process_mimic_data(slots, slots, 3, 1, 0, 0, nullptr, nullptr, &host_text);
    // This compares addresses, not characters: both pointers must name the same position inside
    // c.text, or both be null.
    EXPECT_EQ(report.stopped_at, host_text) << c.text;
  }
}

TEST(PhraseReport, MissingArgumentsLeaveTheReportAlone) {
  // The values 7 and 9 are markers that would show a write by the failing call.
  colorphrase_phrase_report report{7, "x", 9};
  EXPECT_EQ(colorphrase_report_phrase(nullptr, &report), -1);
  EXPECT_EQ(report.rule_count, 7u);
  EXPECT_EQ(report.expected, 9u);
  EXPECT_EQ(colorphrase_report_phrase("Make reds more vivid.", nullptr), -1);
}

TEST(Version, IsMajorMinorPatch) {
  const char* version = colorphrase_version();
  ASSERT_NE(version, nullptr);
  // regex_match has to cover the whole string, so "1.2.3" passes and "1.2.3-rc" does not.
  EXPECT_TRUE(std::regex_match(version, std::regex(R"([0-9]+\.[0-9]+\.[0-9]+)"))) << version;
  // Equal addresses are required here, so building a new string on each call would fail.
  EXPECT_EQ(version, colorphrase_version());  // one static string
}

// The header's macros name the version the library reports, in both forms.
TEST(Version, HeaderMacrosMatchTheLibrary) {
  EXPECT_STREQ(COLORPHRASE_VERSION_STRING, colorphrase_version());
  const std::string from_numbers = std::to_string(COLORPHRASE_VERSION_MAJOR) + "." +
                                   std::to_string(COLORPHRASE_VERSION_MINOR) + "." +
                                   std::to_string(COLORPHRASE_VERSION_PATCH);
  EXPECT_EQ(from_numbers, colorphrase_version());
#if COLORPHRASE_VERSION_MAJOR < 0 || COLORPHRASE_VERSION_MINOR < 0  // usable by the preprocessor
#error "the version macros are not numbers"
#endif
}

}  // namespace
