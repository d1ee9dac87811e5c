// SPDX-License-Identifier: Apache-2.0
// Where a phrase acts: rule weights as the pass weighs them, and the classes and qualifiers that
// reach a colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/adjustment_inputs.h"
#include "common/colour_reach.h"

using namespace colorphrase;
using namespace colorphrase::tools;

namespace {

adjustment_inputs phrase_inputs(const std::string& phrase, std::vector<float> tone = {}) {
  adjustment_inputs inputs;
  inputs.phrase = phrase;
  if (!tone.empty()) inputs.tone = std::move(tone);
  return inputs;
}

TEST(rule_reach, weighs_each_rule_on_the_colour_that_reaches_it) {
  struct reach_case {
    const char* phrase;
    std::vector<float> tone;
    float r, g, b;
    std::vector<float> weights;
  };
  const reach_case cases[] = {
      // The class weight alone: a skin colour is fully in, a grey not at all.
      {"Make skin tones more warm.", {}, 0.75f, 0.5f, 0.375f, {1.0f}},
      {"Make skin tones more warm.", {}, 0.5f, 0.5f, 0.5f, {0.0f}},
      // The tone settings act first: lightness +1 lifts grey 0.6 to 0.84, into the whites.
      {"Make whites more vivid.", {}, 0.6f, 0.6f, 0.6f, {0.0f}},
      {"Make whites more vivid.", {1, 0, 0, 0, 0, 0}, 0.6f, 0.6f, 0.6f, {0.7f}},
      // A sentence without a rule has no weight; the rule after it is the first.
      {"Make reds. Make whites more vivid.", {}, 1.0f, 1.0f, 1.0f, {1.0f}},
  };
  for (const reach_case& c : cases) {
    const adjustment_inputs inputs = phrase_inputs(c.phrase, c.tone);
    const prepared_pass pass = prepare_pass(inputs);
    const rule_reach reach(pass.chain());
    ASSERT_EQ(reach.rule_count(), c.weights.size()) << c.phrase;
    std::vector<float> all(reach.rule_count());
    reach.weigh_all(c.r, c.g, c.b, all.data());
    for (size_t i = 0; i < c.weights.size(); ++i) {
      EXPECT_NEAR(all[i], c.weights[i], 1e-5f) << c.phrase << " rule " << i;
      EXPECT_EQ(reach.weigh_one(c.r, c.g, c.b, i), all[i]) << c.phrase << " rule " << i;
    }
    EXPECT_EQ(reach.weigh_one(c.r, c.g, c.b, c.weights.size()), 0.0f);
  }
}

TEST(rule_reach, a_later_rule_weighs_the_colour_the_earlier_ones_changed) {
  // Reds made a lot lighter reach the whites, which a red itself does not.
  const adjustment_inputs inputs =
      phrase_inputs("Make reds completely lighter. Make whites more vivid.");
  const prepared_pass pass = prepare_pass(inputs);
  const rule_reach reach(pass.chain());
  ASSERT_EQ(reach.rule_count(), 2u);
  float weights[2];
  reach.weigh_all(0.9f, 0.75f, 0.75f, weights);
  EXPECT_GT(weights[0], 0.0f);
  const adjustment_inputs whites_alone = phrase_inputs("Make whites more vivid.");
  const prepared_pass alone = prepare_pass(whites_alone);
  EXPECT_EQ(rule_reach(alone.chain()).weigh_one(0.9f, 0.75f, 0.75f, 0), 0.25f);
  EXPECT_GT(weights[1], 0.25f);
}

TEST(classes_reaching, lists_classes_and_qualifiers_strongest_first) {
  // A skin colour: skin tones fully, oranges at 0.625 (the class functions' own values).
  const std::vector<class_weight> skin = classes_reaching(0.75f, 0.5f, 0.375f);
  ASSERT_GE(skin.size(), 2u);
  EXPECT_EQ(skin[0].color_class, canonical_word::skintone_colors);
  EXPECT_EQ(skin[0].weight, 1.0f);
  bool orange = false;
  for (const class_weight& entry : skin) {
    if (entry.color_class == canonical_word::orange_colors) {
      orange = true;
      EXPECT_EQ(entry.weight, 0.625f);
    }
  }
  EXPECT_TRUE(orange);
  for (size_t i = 1; i < skin.size(); ++i) {
    EXPECT_GE(skin[i - 1].weight, skin[i].weight);
  }

  // A light sky: the sky blues reach it, and a lightness qualifier narrows them.
  const std::vector<class_weight> sky = classes_reaching(0.55f, 0.75f, 0.95f);
  const class_weight* sky_blues = nullptr;
  for (const class_weight& entry : sky)
    if (entry.color_class == canonical_word::sky_blue_colors) sky_blues = &entry;
  ASSERT_NE(sky_blues, nullptr);
  EXPECT_GT(sky_blues->weight, 0.0f);
  ASSERT_FALSE(sky_blues->qualifiers.empty());
  for (size_t i = 0; i < sky_blues->qualifiers.size(); ++i) {
    const qualifier_weight& q = sky_blues->qualifiers[i];
    EXPECT_NE(q.qualifier, canonical_word::non);
    EXPECT_NE(q.qualifier, canonical_word::all);
    EXPECT_GT(q.weight, 0.0f);
    EXPECT_LE(q.weight, sky_blues->weight);  // a qualifier only narrows
    if (i > 0) {
      EXPECT_GE(sky_blues->qualifiers[i - 1].weight, q.weight);
    }
  }

  // A mid grey is fully in the greys.
  const std::vector<class_weight> grey = classes_reaching(0.5f, 0.5f, 0.5f);
  ASSERT_FALSE(grey.empty());
  EXPECT_EQ(grey[0].weight, 1.0f);
}

TEST(phrase_for, gives_the_words_a_person_types) {
  EXPECT_EQ(phrase_for(canonical_word::sky_blue_colors, category_color_class), "sky blues");
  EXPECT_EQ(phrase_for(canonical_word::skintone_colors, category_color_class), "skin tones");
  EXPECT_EQ(phrase_for(canonical_word::red_colors, category_color_class), "reds");
  EXPECT_EQ(phrase_for(canonical_word::colors, category_color_class), "colors");
  EXPECT_EQ(phrase_for(canonical_word::light, category_qualifier), "light");
}

}  // namespace
