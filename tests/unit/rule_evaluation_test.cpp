// SPDX-License-Identifier: Apache-2.0
// Rule list, evaluation order, runaway check and fold-back.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "colour/fold_into_gamut.h"
#include "rules/apply_rules.h"

namespace colorphrase {
namespace {

using rgb = std::array<float, 3>;

// The colour comes in by value, so the folded copy goes back and the caller's input stays intact
// for failure messages.
rgb fold(rgb c, float k) {
  fold_into_gamut(c[0], c[1], c[2], k);
  return c;
}

// The three rows for each input show what the factor does. For (1.5, 0.5, 0.5) a factor of 0
// shrinks towards the mean 0.8333, giving 0.75; a factor of 1 shifts all channels down by 0.5,
// giving 0; and 0.3 mixes the two, 0.7 * 0.75 + 0.3 * 0 = 0.525.
TEST(FoldIntoGamut, ExamplesForEachFactor) {
  struct Case {
    rgb in;
    float k;
    rgb out;
  } cases[] = {
      {{1.5f, 0.5f, 0.5f}, 0.0f, {1, 0.75f, 0.75f}},
      {{1.5f, 0.5f, 0.5f}, 0.3f, {1, 0.525f, 0.525f}},
      {{1.5f, 0.5f, 0.5f}, 1.0f, {1, 0, 0}},
      // 1.1 and 0.9 are not floats, so the results sit an ulp from the decimal figures.
      {{1.1f, 0.9f, 0.8f}, 0.0f, {1, 0.92f, 0.88f}},
      {{1.1f, 0.9f, 0.8f}, 0.3f, {1, 0.883999944f, 0.826f}},
      {{1.1f, 0.9f, 0.8f}, 1.0f, {1, 0.799999952f, 0.7f}},
      {{-0.25f, 0.5f, 0.5f}, 0.0f, {0, 0.375f, 0.375f}},
      {{-0.25f, 0.5f, 0.5f}, 0.3f, {0, 0.487499982f, 0.487499982f}},  // a sum rounds a tie down
      {{-0.25f, 0.5f, 0.5f}, 1.0f, {0, 0.75f, 0.75f}},
      {{2, -1, 0.5f}, 0.0f, {1, 0, 0.5f}},  // span 3 scaled to 1, no offset left
      {{2, -1, 0.5f}, 0.3f, {1, 0, 0.5f}},
      {{2, -1, 0.5f}, 1.0f, {1, 0, 0.5f}},
      {{1.2f, 1.2f, 1.2f}, 0.3f, {1, 1, 1}},
      {{-0.2f, -0.2f, -0.2f}, 0.3f, {0, 0, 0}},
      {{0.5f, 1, 0}, 0.3f, {0.5f, 1, 0}},  // on the surface counts as inside
  };
  // EXPECT_FLOAT_EQ accepts a difference of up to four ulps, so this loop alone would not notice a
  // change in rounding; the exact comparisons after it do.
  for (const Case& c : cases) {
    const rgb out = fold(c.in, c.k);
    for (int i = 0; i < 3; ++i)
      EXPECT_FLOAT_EQ(out[i], c.out[i]) << "(" << c.in[0] << ", " << c.in[1] << ", " << c.in[2]
                                        << ") k " << c.k << " channel " << i;
  }
  // The figures that the precision rules pin to the bit.
  EXPECT_EQ(fold({1.1f, 0.9f, 0.8f}, 0.3f)[1], 0.883999944f);
  EXPECT_EQ(fold({1.1f, 0.9f, 0.8f}, 1.0f)[1], 0.799999952f);
  EXPECT_EQ(fold({-0.25f, 0.5f, 0.5f}, 0.3f)[1], 0.487499982f);
  EXPECT_EQ(fold({1.5f, 0.5f, 0.5f}, 0.3f), (rgb{1, 0.525f, 0.525f}));
}

// The grid mixes colours inside the cube with ones beyond one or both faces. The slack of 1e-6
// allows for rounding, and ASSERT ends the test at the first bad colour instead of flooding the
// log.
TEST(FoldIntoGamut, ResultsLieInTheCube) {
  for (float r = -3; r <= 4; r += 0.37f)
    for (float g = -3; g <= 4; g += 0.41f)
      for (float b = -3; b <= 4; b += 0.43f)
        for (float k : {0.0f, 0.3f, 1.0f}) {
          const rgb out = fold({r, g, b}, k);
          for (float c : out)
            ASSERT_TRUE(c >= -1e-6f && c <= 1 + 1e-6f) << r << " " << g << " " << b;
        }
}

// A recording effect: adds its amount to red and logs the calls.
struct Recorder {
  // The log is static because the callbacks are static functions with no object to write to. It
  // outlives each test, so a test that compares it must clear it first.
  static inline std::vector<std::string> calls;
  static void weight_class(float, float, float, float& weight, const color_rule& rule) {
    calls.push_back("class");
    weight = rule.lightness_low;  // the fixture's chosen class weight
  }
  // Logs the weight as it arrives, before the cap, so the log shows what the class function handed
  // over. A negative cap yields a negative weight.
  static void narrow(float, float, float, float& weight, const color_rule& rule) {
    calls.push_back("qualifier " + std::to_string(weight));
    if (weight > rule.chroma_low) weight = rule.chroma_low;
  }
  static void add_to_red(float& r, float&, float&, float amount, const color_rule&) {
    calls.push_back("effect " + std::to_string(amount));
    r += amount;
  }
};

// Owns the rules and links them in vector order. The links are addresses of elements in `rules`,
// so they are made only after the vector has reached its final place, and it must not grow
// afterwards.
struct RuleChain {
  std::vector<color_rule> rules;
  rule_list list;
  explicit RuleChain(std::vector<color_rule> r) : rules(std::move(r)) {
    // Writing the bound as i + 1 < size keeps an empty vector from wrapping around, which size - 1
    // would do.
    for (size_t i = 0; i + 1 < rules.size(); ++i) rules[i].next = &rules[i + 1];
    list.first_rule = rules.empty() ? nullptr : &rules[0];
  }
};

// The two range fields serve as plain carriers here: Recorder::weight_class reads lightness_low as
// the weight to set, and Recorder::narrow reads chroma_low as its cap.
color_rule test_rule(float strength, float class_weight, float qualifier_cap,
                     effect_op_fn effect = Recorder::add_to_red) {
  color_rule rule;
  rule.strength = strength;
  rule.lightness_low = class_weight;
  rule.chroma_low = qualifier_cap;
  rule.class_fn = Recorder::weight_class;
  rule.qualifier_fn = Recorder::narrow;
  rule.effect_fn = effect;
  return rule;
}

// The fold compares floats with double thresholds in single precision; the bounds must give
// the double comparison's answer for every float, including those next to the thresholds.
TEST(FoldIntoGamut, FloatBoundsAnswerLikeTheDoubleComparison) {
  // 0.1 shows why two bounds are needed: the nearest float lies just above the double. It can
  // serve as the upper bound, but as the lower bound it would deny that 0.1 < 0.1f, so there the
  // next float down is needed.
  for (const double d : {-1e-6, 1e-6, 0.1, -0.1, 0.5, 1.0 / 3.0, 0.0}) {
    const float above = float_at_or_above(d), below = float_at_or_below(d);
    const float start = static_cast<float>(d);
    float x = start, y = start;
    // Walks 2000 neighbouring floats in each direction from the threshold, where a bound off by a
    // single ulp would show.
    for (int i = 0; i < 2000; ++i) {
      for (const float v : {x, y}) {
        EXPECT_EQ(v < above, static_cast<double>(v) < d) << v << " vs " << d;
        EXPECT_EQ(below < v, d < static_cast<double>(v)) << v << " vs " << d;
      }
      x = std::nextafter(x, 1.0f);
      y = std::nextafter(y, -1.0f);
    }
  }
}

TEST(ApplyRules, CallsClassQualifierThenTheEffectTwice) {
  Recorder::calls.clear();
  RuleChain chain({test_rule(0.1f, 1.0f, 1.0f)});
  rgb c{0.2f, 0.3f, 0.3f};
  apply_rules(c[0], c[1], c[2], chain.list, 0.3f);
  EXPECT_FLOAT_EQ(c[0], 0.4f);  // 0.2 + 0.1 + 0.1
  EXPECT_EQ(Recorder::calls, (std::vector<std::string>{"class", "qualifier 1.000000",
                                                       "effect 0.100000", "effect 0.100000"}));
}

// The first rule's weight 0.8 is capped to 0.25, so the amount is 0.5 * 0.25 = 0.125, added twice.
// The second has weight 0 and the third is capped to -0.5; both still reach the qualifier but
// never the effect.
TEST(ApplyRules, AmountIsStrengthTimesWeightAndZeroWeightSkips) {
  Recorder::calls.clear();
  RuleChain chain(
      {test_rule(0.5f, 0.8f, 0.25f), test_rule(0.5f, 0.0f, 1.0f), test_rule(0.5f, 1.0f, -0.5f)});
  rgb c{0.1f, 0.5f, 0.5f};
  apply_rules(c[0], c[1], c[2], chain.list, 0.3f);
  EXPECT_FLOAT_EQ(c[0], 0.1f + 2 * 0.125f);
  EXPECT_EQ(
      Recorder::calls,
      (std::vector<std::string>{"class", "qualifier 0.800000", "effect 0.125000", "effect 0.125000",
                                "class", "qualifier 0.000000", "class", "qualifier 1.000000"}));
}

// Positions count from 0, so the check falls on the fourth and eighth rules, between the two calls
// of their effect.
TEST(ApplyRules, RunawayCheckOnlyAtEveryFourthPosition) {
  // Records the colour each call receives, then carries red off.
  static std::vector<rgb> seen;
  // `seen` is static so that this lambda can use it without a capture, which lets it convert to a
  // plain function pointer.
  auto explode = [](float& r, float& g, float& b, float, const color_rule&) {
    seen.push_back({r, g, b});
    r = 300000.0f;
  };
  auto colour_seen_by_second_call = [&](size_t exploding_position) {
    // The padding rules have zero weight and never call an effect, so `seen` holds just the two
    // calls of the exploding rule, and its last entry is the colour after any check.
    std::vector<color_rule> rules;
    for (size_t i = 0; i < exploding_position; ++i) rules.push_back(test_rule(0, 0, 1));
    rules.push_back(test_rule(1, 1, 1, explode));
    RuleChain chain(rules);
    seen.clear();
    rgb c{0, 0, 0};
    apply_rules(c[0], c[1], c[2], chain.list, 0.3f);
    EXPECT_EQ(seen.size(), 2u);
    return seen.back();
  };
  // The check cuts the spread between the channels from 300000 to 3000, a hundredth, and keeps
  // them near the old mean of 100000.
  const rgb shrunk{101000, 98000, 98000}, untouched{300000, 0, 0};
  EXPECT_EQ(colour_seen_by_second_call(3), shrunk);
  EXPECT_EQ(colour_seen_by_second_call(7), shrunk);
  for (size_t position : {0, 1, 2, 4, 6})
    EXPECT_EQ(colour_seen_by_second_call(position), untouched) << position;
}

// Calls the check directly, because apply_rules would also fold the colour and hide whether the
// check touched it.
TEST(ApplyRules, RunawayCheckBoundsAreInclusive) {
  rgb c{100000, -100000, 5};
  check_runaway(c[0], c[1], c[2]);
  EXPECT_EQ(c, (rgb{100000, -100000, 5}));
}

// The outside colour must match the fold's own figure for factor 0.3, which shows that the factor
// is passed on.
TEST(ApplyRules, EmptyListOnlyFolds) {
  const rule_list empty;
  rgb inside{0.2f, 0.7f, 1.0f}, outside{1.5f, 0.5f, 0.5f};
  apply_rules(inside[0], inside[1], inside[2], empty, 0.3f);
  apply_rules(outside[0], outside[1], outside[2], empty, 0.3f);
  EXPECT_EQ(inside, (rgb{0.2f, 0.7f, 1.0f}));
  EXPECT_EQ(outside, (rgb{1, 0.525f, 0.525f}));
}

TEST(RuleList, ReleaseAcceptsNullAndEmptyLists) {
  release_rule_list(nullptr);
  release_rule_list(make_rule_list());  // leak checkers see the head freed
}

}  // namespace
}  // namespace colorphrase
