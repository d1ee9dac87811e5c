// SPDX-License-Identifier: Apache-2.0
// Reading phrase texts into rules, and the host's text pointer written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guard_page.h"
#include "pipeline/sentence_loop.h"

namespace colorphrase {
namespace {

using w = canonical_word;

struct Words {
  w qualifier, color_class, amount, effect;
  bool operator==(const Words&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Words& words) {
  auto text = [](w word) { return word == w::none ? "-" : describe_word(word).text; };
  return out << "(" << text(words.qualifier) << ", " << text(words.color_class) << ", "
             << text(words.amount) << ", " << text(words.effect) << ")";
}

// The words of every sentence that built a rule, the qualifier as the rule got it.
struct Parsed {
  std::vector<Words> rules;
  const char* pointer_after;
  size_t rule_count = 0;
};

Parsed parse(const char* text) {
  Parsed parsed;
  auto observe = [](const sentence_report& turn, void* context) {
    if (turn.rule == nullptr) return;
    const w qualifier = turn.qualifier == w::none ? w::all : turn.qualifier;
    static_cast<Parsed*>(context)->rules.push_back(
        {qualifier, turn.color_class, turn.amount, turn.effect});
  };
  parsed.pointer_after = text;
  rule_list* list = read_phrase_rules(parsed.pointer_after, observe, &parsed);
  for (const color_rule* rule = list->first_rule; rule != nullptr; rule = rule->next)
    ++parsed.rule_count;
  release_rule_list(list);
  return parsed;
}

TEST(SentenceLoop, SentencesBecomeRulesInOrder) {
  struct Case {
    const char* text;
    std::vector<Words> rules;
    long pointer_offset;  // -1: none
  } cases[] = {
      {"Make dark reds a lot more vivid. make all colors except skin tones slightly less cool.",
       {{w::dark, w::red_colors, w::a_lot_more, w::vibrant},
        {w::non, w::skintone_colors, w::slightly_less, w::cool}},
       -1},
      // The leading full stop is the empty qualifier.
      {". Make reds more vivid", {{w::all, w::red_colors, w::more, w::vibrant}}, -1},
      {"Make reds more", {}, -1},
      // "light." begins a second turn as a qualifier and finds no colour class.
      {"Make reds light.", {}, -1},
      {"", {}, -1},
      {" \t\r\n  ", {}, -1},
      {"\xa0\xff\x80Make reds more red.", {{w::all, w::red_colors, w::more, w::red}}, -1},
      {"Make vivid reds more vivid.\n\nMake light grays less light.",
       {{w::vivid, w::red_colors, w::more, w::vibrant},
        {w::light, w::gray_colors, w::less, w::light}},
       -1},
      // A word nobody knows stops the reading there; earlier rules are kept.
      {"Make the reds more vivid.", {}, 5},
      {"Make reds more vivid but not blues more vivid.",
       {{w::all, w::red_colors, w::more, w::vibrant}},
       21},
      {"Make reds, more vivid.", {}, 5},
      {"Make reds more vivid! Make blues less dark.", {}, 15},
  };
  for (const Case& c : cases) {
    const Parsed parsed = parse(c.text);
    EXPECT_EQ(parsed.rules, c.rules) << c.text;
    EXPECT_EQ(parsed.rule_count, c.rules.size()) << c.text;
    if (c.pointer_offset < 0)
      EXPECT_EQ(parsed.pointer_after, nullptr) << c.text;
    else
      EXPECT_EQ(parsed.pointer_after, c.text + c.pointer_offset) << c.text;
  }
}

TEST(SentenceLoop, ManySentencesParseWithoutSlowingDown) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "Make reds more vivid. ";
  const Parsed parsed = parse(text.c_str());
  EXPECT_EQ(parsed.rule_count, 100000u);
  EXPECT_EQ(parsed.pointer_after, nullptr);
}

// Texts placed so that their last readable byte sits right before a PROT_NONE page.
using TextBeforeGuardPage = test_support::GuardPageTest;

TEST_F(TextBeforeGuardPage, ReadingStopsWhereSixteenBytesCannotBeRead) {
  const char* text = place("Make reds more vivid. Make blues less dark.", 30);
  const Parsed parsed = parse(text);
  EXPECT_EQ(parsed.rule_count, 1u);
  EXPECT_EQ(parsed.pointer_after, text + 21);
}

TEST_F(TextBeforeGuardPage, ShortTextEndingAtTheGuardIsRead) {
  const char* text = place("reds more red", 14);  // with its terminating zero
  const Parsed parsed = parse(text);
  EXPECT_EQ(parsed.rule_count, 1u);
  EXPECT_EQ(parsed.pointer_after, nullptr);

  const char* broken = place("Make reds.", 11);
  EXPECT_EQ(parse(broken).pointer_after, nullptr);
}

TEST_F(TextBeforeGuardPage, UnterminatedTextAtTheGuardIsNotRead) {
  const char* text = place("Make reds more v", 10);
  const Parsed parsed = parse(text);
  EXPECT_EQ(parsed.rule_count, 0u);
  EXPECT_EQ(parsed.pointer_after, text);
}

}  // namespace
}  // namespace colorphrase
