// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "colour/class_weights.h"
#include "colour/effect_operators.h"
#include "colour/qualifier_weights.h"
#include "rules/build_rule.h"

namespace colorphrase {
namespace {

using w = canonical_word;

// Ties a rule list to a scope: the destructor releases it even when a failed ASSERT returns from
// the test early. The raw pointer has one owner, so an instance must not be copied, or the same
// list would be released twice.
struct OwnedList {
  rule_list* list = make_rule_list();
  ~OwnedList() { release_rule_list(list); }
  // Reads the head without a null check, so a rule must have been added first.
  const color_rule& only() const { return *list->first_rule; }
};

// Each call builds into a fresh list, so the head is the rule just made. It is returned by value,
// copied before `owned` releases the list.
color_rule built(w qualifier, w color_class, w amount, w effect) {
  OwnedList owned;
  EXPECT_EQ(build_rule(owned.list, qualifier, color_class, amount, effect), 0);
  return owned.only();
}

// A slope's reciprocal is the width over which its ramp changes by one. For all colours, light and
// dark have slopes of about 1.667 and -1.667, a width of 0.6, which is also the gap between their
// thresholds 1.2 and 1.8. A narrower class gives steeper ramps: light blacks have slope 4.208, a
// width of about 0.238.
TEST(BuildRule, RampsArePlacedInsideTheClassRanges) {
  struct Case {
    w qualifier, color_class;
    float sum_threshold1, sum_slope1, sum_threshold2, sum_slope2;
    float chroma_threshold1, chroma_slope1, chroma_threshold2, chroma_slope2;
  } cases[] = {
      {w::light, w::colors, 1.2f, 1.6666665f, 0, 0, 0, 0, 0, 0},
      {w::dark, w::colors, 1.8000001f, -1.6666665f, 0, 0, 0, 0, 0, 0},
      {w::medium, w::colors, 2.4f, -1.6666667f, 0.6f, 1.6666666f, 0, 0, 0, 0},
      {w::moderate, w::colors, 0, 0, 0, 0, 0.65f, -10.000004f, 0.35f, 10.000001f},
      {w::light, w::black_colors, 0.4752475f, 4.208333f, 0, 0, 0, 0, 0, 0},
      {w::pale, w::gray_colors, 1.3346533f, 6.047903f, 0, 0, 0.04455445f, -112.22223f, 0, 0},
      {w::all, w::red_colors, 0, 0, 0, 0, 0, 0, 0, 0},  // no ramp set
      {w::non, w::skintone_colors, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  // The amount and effect stay fixed because only the ramp fields are compared.
  for (const Case& c : cases) {
    const color_rule rule = built(c.qualifier, c.color_class, w::more, w::light);
    const char* name = describe_word(c.qualifier).text;
    // EXPECT_EQ on floats is exact, so reordering the arithmetic in a way that changes the last
    // bit fails here.
    EXPECT_EQ(rule.sum_threshold1, c.sum_threshold1) << name;
    EXPECT_EQ(rule.sum_slope1, c.sum_slope1) << name;
    EXPECT_EQ(rule.sum_threshold2, c.sum_threshold2) << name;
    EXPECT_EQ(rule.sum_slope2, c.sum_slope2) << name;
    EXPECT_EQ(rule.chroma_threshold1, c.chroma_threshold1) << name;
    EXPECT_EQ(rule.chroma_slope1, c.chroma_slope1) << name;
    EXPECT_EQ(rule.chroma_threshold2, c.chroma_threshold2) << name;
    EXPECT_EQ(rule.chroma_slope2, c.chroma_slope2) << name;
  }
}

TEST(BuildRule, SlotsComeFromTheWords) {
  const color_rule rule = built(w::light, w::sky_blue_colors, w::less, w::dark);
  EXPECT_EQ(rule.class_fn, &weigh_sky_blue_colors<float>);
  EXPECT_EQ(rule.qualifier_fn, &qualify_lightness<float>);
  EXPECT_EQ(rule.effect_fn, &effect_dark<float>);
  // This comparison tolerates a few units in the last place, unlike the exact ones in the ramp
  // test.
  EXPECT_FLOAT_EQ(rule.lightness_low, 0.30033f);
  // The same word is passed as qualifier and as effect, and its position decides which function it
  // selects.
  EXPECT_EQ(built(w::strong, w::colors, w::more, w::strong).qualifier_fn,
            &qualify_lightness_chroma<float>);
  EXPECT_EQ(built(w::strong, w::colors, w::more, w::strong).effect_fn, &effect_strong<float>);
  EXPECT_EQ(built(w::non, w::colors, w::more, w::flat).qualifier_fn, &qualify_complement<float>);
}

// Words with "less" give negative strengths. The effect's scaling is not one factor for every
// amount: red against vibrant is 0.225 to 0.3 for a_lot_more, a ratio of 0.75, but 0.67 to 1.0 for
// completely.
TEST(BuildRule, StrengthFromAmountScaledForTheEffect) {
  struct Case {
    w amount, effect;
    float strength;
  } cases[] = {
      {w::completely, w::red, 0.67f},        {w::completely, w::white, 1.0f},
      {w::completely, w::vibrant, 1.0f},     {w::completely, w::flat, 1.0f},
      {w::a_lot_more, w::red, 0.225f},       {w::a_lot_more, w::foggy, 0.5475f},
      {w::a_lot_less, w::bright, -0.375f},   {w::more, w::colorful, 0.081f},
      {w::slightly_more, w::strong, 0.027f}, {w::more, w::sedate, 0.3f},
      {w::a_lot_more, w::vibrant, 0.3f},     {w::barely_less, w::light, -0.04f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(built(w::all, w::colors, c.amount, c.effect).strength, c.strength)
        << describe_word(c.amount).text << " " << describe_word(c.effect).text;
}

TEST(BuildRule, MissingArgumentsAddNothing) {
  OwnedList owned;
  EXPECT_EQ(build_rule(nullptr, w::all, w::colors, w::more, w::light), -1);
  // Each call from here blanks one word and keeps the others valid, so the -1 can come only from
  // that word.
  EXPECT_EQ(build_rule(owned.list, w::none, w::colors, w::more, w::light), -1);
  EXPECT_EQ(build_rule(owned.list, w::all, w::none, w::more, w::light), -1);
  EXPECT_EQ(build_rule(owned.list, w::all, w::colors, w::none, w::light), -1);
  EXPECT_EQ(build_rule(owned.list, w::all, w::colors, w::more, w::none), -1);
  // One check at the end covers all the calls above, since they share this list.
  EXPECT_EQ(owned.list->first_rule, nullptr);
}

TEST(BuildRule, RulesChainInOrder) {
  OwnedList owned;
  // A word of another category is no colour class.
  ASSERT_EQ(build_rule(owned.list, w::all, w::light, w::more, w::light), -1);
  // Three different classes, so that class_fn alone identifies each rule in the walk below.
  ASSERT_EQ(build_rule(owned.list, w::all, w::red_colors, w::more, w::light), 0);
  ASSERT_EQ(build_rule(owned.list, w::all, w::blue_colors, w::less, w::cool), 0);
  ASSERT_EQ(build_rule(owned.list, w::all, w::gray_colors, w::more, w::warm), 0);
  const color_rule* first = owned.list->first_rule;
  // ASSERT rather than EXPECT, because the next lines dereference the pointer.
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->class_fn, &weigh_red_colors<float>);
  EXPECT_EQ(first->next->class_fn, &weigh_blue_colors<float>);
  EXPECT_EQ(first->next->next->class_fn, &weigh_gray_colors<float>);
  // The null link ends the chain, so the list holds exactly the three accepted rules and nothing
  // from the rejected call.
  EXPECT_EQ(first->next->next->next, nullptr);
}

}  // namespace
}  // namespace colorphrase
