// SPDX-License-Identifier: Apache-2.0
#include "colour/qualifier_weights.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <iterator>

#include "lane_check.h"
#include "simd/lanes.h"

namespace colorphrase {
namespace {

// Rules with only the ramp fields set, as the builder would leave them.
color_rule sum_ramps(float t1, float k1, float t2 = 0.0f, float k2 = 0.0f) {
  // A ramp is zero at its threshold and changes by its slope per unit of sum; the sign decides
  // which side counts. With threshold 1.25, slope 2 gives 0.5 at sum 1.5, and slope -2 gives 0.5
  // at sum 1. A second pair left at 0 is a flat zero ramp, which would pull any weight down to 0,
  // so the band functions need both pairs.
  color_rule rule;
  rule.sum_threshold1 = t1;
  rule.sum_slope1 = k1;
  rule.sum_threshold2 = t2;
  rule.sum_slope2 = k2;
  return rule;
}

color_rule chroma_ramps(float t1, float k1, float t2 = 0.0f, float k2 = 0.0f) {
  // These ramps work on chroma: (0.75, 0.5, 0.25) has chroma 0.5, and with threshold 0.25 and
  // slope 2 the ramp gives 0.5.
  color_rule rule;
  rule.chroma_threshold1 = t1;
  rule.chroma_slope1 = k1;
  rule.chroma_threshold2 = t2;
  rule.chroma_slope2 = k2;
  return rule;
}

color_rule sum_and_chroma(float ts, float ks, float tc, float kc) {
  // Only the first pair of each kind is set, which is all that the combined lightness and chroma
  // function is tested with.
  color_rule rule = sum_ramps(ts, ks);
  rule.chroma_threshold1 = tc;
  rule.chroma_slope1 = kc;
  return rule;
}

struct qualifier_case {
  const char* name;
  qualifier_weight_fn fn;
  color_rule rule;
  float r, g, b;
  float weight_in;
  float expected;
  const char* why;
};

void expect_cases(const qualifier_case* begin, const qualifier_case* end) {
  for (const qualifier_case* c = begin; c != end; ++c) {
    // The function overwrites its weight argument, so it works on a copy and the table entry stays
    // available for the message.
    float weight = c->weight_in;
    c->fn(c->r, c->g, c->b, weight, c->rule);
    // The comparison is exact, so most inputs are binary fractions that do not round. Nine digits
    // are enough to tell any two different floats apart in a message. Zero and minus zero count as
    // equal here; only the batch test separates them.
    EXPECT_EQ(weight, c->expected) << std::setprecision(9) << c->name << " (" << c->r << ", "
                                   << c->g << ", " << c->b << ") from " << c->weight_in << ": "
                                   << c->why << "; got " << weight << ", want " << c->expected;
  }
}

// For the functions whose result depends on the weight alone, so that no ramp value plays a part.
const color_rule no_rule;

TEST(QualifierWeights, SumRamps) {
  const color_rule rising = sum_ramps(1.25f, 2.0f);
  const color_rule falling = sum_ramps(1.25f, -2.0f);
  // Falling ramp from sum 2.5 down, rising ramp from sum 0.5 up: they overlap on 0.5..2.5.
  const color_rule band = sum_ramps(2.5f, -1.0f, 0.5f, 1.0f);
  // At sum 1.5 both ramps are -1, so the weight is floored at 0. No sum can pass both.
  const color_rule no_overlap = sum_ramps(1.0f, -2.0f, 2.0f, 2.0f);
  // The expected value is the smallest of the incoming weight and the ramps, but not below 0. A
  // ramp above the weight changes nothing, so the functions can lower a weight but not raise it.
  const qualifier_case cases[] = {
      {"lightness", qualify_lightness, rising, 0.75f, 0.5f, 0.25f, 1.0f, 0.5f, "sum 1.5"},
      {"lightness", qualify_lightness, rising, 0.75f, 0.5f, 0.25f, 0.25f, 0.25f,
       "ramp above the weight"},
      {"lightness", qualify_lightness, rising, 0.5f, 0.25f, 0.25f, 1.0f, 0.0f,
       "ramp -0.5 floors at 0"},
      {"lightness", qualify_lightness, rising, 0.5f, 0.5f, 0.25f, 1.0f, 0.0f, "at the threshold"},
      {"lightness", qualify_lightness, rising, 1, 1, 1, 0.8f, 0.8f, "ramp 3.5 changes nothing"},
      {"lightness", qualify_lightness, falling, 0.25f, 0.5f, 0.25f, 1.0f, 0.5f, "dark side"},
      {"lightness", qualify_lightness, falling, 1, 1, 1, 1.0f, 0.0f, "far light side"},
      {"lightness", qualify_lightness, rising, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, "0 stays 0"},
      // Rounded step by step: subtracting the threshold from the sum, or scaling the sum once,
      // gives other last bits.
      {"lightness", qualify_lightness, sum_ramps(0.9f, 1.6666666f), 0.05f, 0.35f, 0.65f, 1.0f,
       0.24999994f, "term order"},
      {"lightness", qualify_lightness, sum_ramps(3.0f, 1.0f), 1.25f, 1.0f, 1.0f, 1.0f, 0.25f,
       "sum 3.25 from outside the cube"},
      {"lightness", qualify_lightness, sum_ramps(0.0f, -1.0f), -0.5f, 0.25f, 0.0f, 1.0f, 0.25f,
       "negative sum from outside the cube"},
      {"band", qualify_lightness_band, band, 0.75f, 0.75f, 0.75f, 1.0f, 0.25f,
       "falling ramp binds"},
      {"band", qualify_lightness_band, band, 0.25f, 0.25f, 0.25f, 1.0f, 0.25f, "rising ramp binds"},
      {"band", qualify_lightness_band, band, 0.5f, 0.5f, 0.5f, 0.75f, 0.75f, "both above"},
      {"band", qualify_lightness_band, band, 1, 1, 1, 1.0f, 0.0f, "beyond the falling end"},
      {"band", qualify_lightness_band, band, 0, 0, 0, 1.0f, 0.0f, "below the rising start"},
      {"band", qualify_lightness_band, band, 1, 0.5f, 0, 0.0f, 0.0f, "0 stays 0"},
      {"band", qualify_lightness_band, no_overlap, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f,
       "sum between the ramps"},
  };
  expect_cases(std::begin(cases), std::end(cases));
}

TEST(QualifierWeights, ChromaRamps) {
  const color_rule vivid = chroma_ramps(0.25f, 2.0f);
  // Chroma 0.625 gives 0.5 on the falling ramp and 1.5 on the rising one, and chroma 0.375 gives
  // the reverse. Only at chroma 0.5 do both reach 1, so a full weight survives there alone.
  const color_rule band = chroma_ramps(0.75f, -4.0f, 0.25f, 4.0f);
  const qualifier_case cases[] = {
      {"chroma", qualify_chroma, vivid, 0.75f, 0.5f, 0.25f, 1.0f, 0.5f, "chroma 0.5"},
      {"chroma", qualify_chroma, vivid, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f, "grey: ramp -t*k"},
      {"chroma", qualify_chroma, vivid, 0.5f, 0.25f, 0.5f, 1.0f, 0.0f, "at the threshold"},
      {"chroma", qualify_chroma, vivid, 1, 0, 0, 0.5f, 0.5f, "ramp 1.5 changes nothing"},
      {"chroma", qualify_chroma, vivid, 0, 0, 1, 0.0f, 0.0f, "0 stays 0"},
      {"chroma", qualify_chroma, chroma_ramps(1.5f, 2.0f), 1.5f, 0.0f, -0.25f, 1.0f, 0.5f,
       "chroma 1.75 from outside the cube"},
      {"band", qualify_chroma_band, band, 0.75f, 0.25f, 0.125f, 1.0f, 0.5f, "falling binds"},
      {"band", qualify_chroma_band, band, 0.375f, 0.25f, 0.125f, 1.0f, 0.0f, "low chroma"},
      {"band", qualify_chroma_band, band, 0.5f, 0.25f, 0.125f, 1.0f, 0.5f, "rising binds"},
      {"band", qualify_chroma_band, band, 1, 0, 0, 1.0f, 0.0f, "beyond the falling end"},
      {"band", qualify_chroma_band, band, 0.625f, 0.25f, 0.125f, 0.25f, 0.25f, "both above"},
      {"band", qualify_chroma_band, chroma_ramps(0.25f, -4.0f, 0.75f, 4.0f), 0.75f, 0.25f, 0.25f,
       1.0f, 0.0f, "no overlap"},
  };
  expect_cases(std::begin(cases), std::end(cases));
}

TEST(QualifierWeights, LightnessThenChroma) {
  // Sum ramp rising from 1.5 over 1; chroma ramp falling from 0.5 over 0.25.
  const color_rule pale = sum_and_chroma(1.5f, 1.0f, 0.5f, -4.0f);
  // In the second row the sum is 2.625 and its ramp gives 1.125, while chroma 0.375 gives (0.375 -
  // 0.5) * -4 = 0.5, so chroma decides. A colour has to be both light enough and grey enough to
  // keep its weight.
  const qualifier_case cases[] = {
      {"lightness-chroma", qualify_lightness_chroma, pale, 0.75f, 0.75f, 0.75f, 1.0f, 0.75f,
       "sum ramp binds"},
      {"lightness-chroma", qualify_lightness_chroma, pale, 1, 1, 0.625f, 1.0f, 0.5f,
       "chroma ramp binds"},
      {"lightness-chroma", qualify_lightness_chroma, pale, 1, 1, 1, 0.875f, 0.875f, "both above"},
      {"lightness-chroma", qualify_lightness_chroma, pale, 0.25f, 0.25f, 0.25f, 1.0f, 0.0f,
       "too dark"},
      {"lightness-chroma", qualify_lightness_chroma, pale, 1, 1, 0, 1.0f, 0.0f, "too chromatic"},
      {"lightness-chroma", qualify_lightness_chroma, pale, 1, 1, 1, 0.0f, 0.0f, "0 stays 0"},
  };
  expect_cases(std::begin(cases), std::end(cases));
}

TEST(QualifierWeights, AllAndComplement) {
  // The complement turns a weight w into 1 - w whatever the colour, so full members of a class
  // drop to 0 and pixels outside it rise to 1.
  const qualifier_case cases[] = {
      {"all", qualify_all, no_rule, 0.5f, 0.25f, 0.75f, 0.375f, 0.375f, "unchanged"},
      {"all", qualify_all, no_rule, -2.0f, 5.0f, 0.0f, 0.0f, 0.0f, "0 stays 0"},
      {"complement", qualify_complement, no_rule, 0.5f, 0.25f, 0.75f, 0.25f, 0.75f, ""},
      {"complement", qualify_complement, no_rule, 0.5f, 0.25f, 0.75f, 1.0f, 0.0f, ""},
      {"complement", qualify_complement, no_rule, 0.5f, 0.25f, 0.75f, 0.0f, 1.0f,
       "only function that raises 0"},
      {"complement", qualify_complement, no_rule, 0, 0, 0, 0.1f, 0.9f, "inexact difference"},
  };
  expect_cases(std::begin(cases), std::end(cases));
}

TEST(QualifierWeights, ChromaIgnoresChannelOrder) {
  const color_rule rule = chroma_ramps(0.25f, 2.0f);
  const float c[3] = {0.875f, 0.5f, 0.375f};  // chroma 0.5, ramp 0.5
  // All six orders are listed, so the largest and the smallest channel each appear in every
  // position.
  const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& o : orders) {
    float weight = 1.0f;
    qualify_chroma(c[o[0]], c[o[1]], c[o[2]], weight, rule);
    EXPECT_EQ(weight, 0.5f) << "order " << o[0] << o[1] << o[2];
  }
}

// Every lowering function, on colours in and far outside the cube: the weight never rises and
// never leaves [0, 1].
TEST(QualifierWeights, SweepNeverRaisesOrLeavesUnitRange) {
  struct lowering {
    const char* name;
    qualifier_weight_fn fn;
    color_rule rule;
  };
  // The complement is left out because it raises low weights on purpose and would break the upper
  // bound checked here.
  const lowering functions[] = {
      {"all", qualify_all, no_rule},
      {"lightness", qualify_lightness, sum_ramps(1.2f, 3.3333333f)},
      {"lightness falling", qualify_lightness, sum_ramps(1.8f, -3.3333333f)},
      {"band", qualify_lightness_band, sum_ramps(2.4f, -1.6666666f, 0.3f, 1.6666666f)},
      {"chroma", qualify_chroma, chroma_ramps(0.45f, 10.0f)},
      {"lightness-chroma", qualify_lightness_chroma,
       sum_and_chroma(1.2f, 3.3333333f, 0.5f, -10.0f)},
      {"chroma band", qualify_chroma_band, chroma_ramps(0.65f, -10.0f, 0.35f, 10.0f)},
  };
  // The 14 levels give 2744 colours, each tried with four weights. Even at 1e30 the sums and
  // differences times these slopes stay far below the largest float, so no infinity comes into
  // play.
  static const float levels[] = {-1e30f, -50.0f, -1.0f, -0.1f, 0.0f, 0.2f, 0.4f,
                                 0.5f,   0.6f,   0.8f,  1.0f,  1.1f, 4.0f, 1e30f};
  static const float weights[] = {0.0f, 0.25f, 0.5f, 1.0f};
  for (const lowering& f : functions) {
    int failures = 0;
    for (float r : levels) {
      for (float g : levels) {
        for (float b : levels) {
          for (float w0 : weights) {
            float w = w0;
            f.fn(r, g, b, w, f.rule);
            // The bounds are written as a negated range because any comparison with NaN is false.
            // Only the first five failures of each function are printed, so one fault does not
            // flood the log with thousands of lines.
            if (!(w >= 0.0f && w <= w0) && ++failures <= 5) {  // also catches NaN
              ADD_FAILURE() << f.name << " (" << r << ", " << g << ", " << b << ") from " << w0
                            << " gave " << w;
            }
          }
        }
      }
    }
  }
}

using named_qualifier = test_support::named_weight;

// Built from the same row list as the qualifiers themselves, so a new qualifier joins the batch
// test by itself. Each row instantiates one function template twice, for a single float and for a
// batch of lanes.
constexpr named_qualifier all_qualifiers[] = {
#define COLORPHRASE_NAMED_QUALIFIER(id, fn, ...) {#id, &fn<float>, &fn<float_lanes>},
    COLORPHRASE_QUALIFIERS(COLORPHRASE_NAMED_QUALIFIER)
#undef COLORPHRASE_NAMED_QUALIFIER
};
// A changed number of rows stops the build here until the count is updated, so a qualifier cannot
// drop out of the test unnoticed.
static_assert(std::size(all_qualifiers) == 16);

color_rule all_ramps(float ts1, float ks1, float ts2, float ks2, float tc1, float kc1, float tc2,
                     float kc2) {
  // Fills all eight ramp fields, so one rule can drive every qualifier, with each function reading
  // the fields it uses.
  color_rule rule = sum_ramps(ts1, ks1, ts2, ks2);
  rule.chroma_threshold1 = tc1;
  rule.chroma_slope1 = kc1;
  rule.chroma_threshold2 = tc2;
  rule.chroma_slope2 = kc2;
  return rule;
}

// Deterministic colours and weights: uniform values in and around the cube, exact grid points
// (which meet the grid thresholds below and give ramps equal to the weight), signed zeros,
// far-away values and channels tied to one another.
class sample_source : public test_support::lane_sample_source {
 public:
  // The seed is fixed, so every new source repeats the same sequence. The specials can be handed
  // to the base before this object is built because they are static constants.
  sample_source() : lane_sample_source(0x9e3779b97f4a7c15ull, 6, draw::bits_first, specials) {}

  // As a class function leaves it, plus -0.
  float weight() {
    // This draw comes before the one that picks the kind of weight. Swapping the two would change
    // the whole sequence that follows.
    const uint32_t bits = next();
    switch (next() % 4) {
      case 0:
        return static_cast<float>(bits % 100001) * 1e-5f;
      case 1:
        // Eighths from 0 to 1 are exact in binary, so they can equal a ramp of the grid rule to
        // the last bit.
        return static_cast<float>(bits % 9) * 0.125f;
      // Two of the four outcomes land here, so about half of the weights come from this short
      // table, where ties and signed zeros are frequent.
      default: {
        static constexpr float ends[] = {0.0f, -0.0f, 1.0f, 0.5f, 0.25f, 0.1f};
        return ends[bits % std::size(ends)];
      }
    }
  }

 private:
  static constexpr float specials[] = {0.0f, -0.0f, 1.0f,  0.5f,   0.25f, 0.45f, 1.2f,
                                       0.4f, 1e6f,  -1e6f, 1e-30f, 0.65f, 0.35f, 2.5f};
};

// The batch form runs lane by lane through the same IEEE operations as the one-pixel form, so
// each lane must give the same bits, -0 included.
TEST(QualifierWeights, BatchMatchesOnePixelBitForBit) {
  struct fixture {
    const char* name;
    color_rule rule;
  };
  const fixture fixtures[] = {
      // Builder-like ramps: a lightness band, a falling chroma ramp and a rising one.
      {"builder-like", all_ramps(2.4f, -1.6666666f, 0.3f, 1.6666666f, 0.65f, -10.0f, 0.35f, 10.0f)},
      // Grid thresholds and slopes: ramps land exactly on the weights, and a falling ramp at
      // its threshold is -0.
      {"grid", all_ramps(1.25f, 2.0f, 1.25f, -2.0f, 0.25f, 4.0f, 0.75f, -4.0f)},
      {"no overlap", all_ramps(1.0f, -2.0f, 2.0f, 2.0f, 0.25f, -4.0f, 0.75f, 4.0f)},
      {"steep", all_ramps(1.2f, 3.3333333f, 1.8f, -3.3333333f, 0.45f, 1e4f, 0.5f, -1e4f)},
  };
  constexpr int batches = 512;
  for (const named_qualifier& q : all_qualifiers) {
    for (const fixture& f : fixtures) {
      // A fresh source for each function and rule gives all of them the same inputs, so a failure
      // does not depend on which cases ran before it.
      sample_source source;
      int failures = 0;
      for (int batch = 0; batch < batches; ++batch) {
        float_lanes r, g, b, weight;
        for (int i = 0; i < lane_count; ++i) {
          float x, y, z;
          source.colour(x, y, z);
          // Each lane gets its own colour and weight, so a value leaking from a neighbouring lane
          // shows up as a mismatch.
          r[i] = x, g[i] = y, b[i] = z;
          weight[i] = source.weight();
        }
        // The batch call overwrites the weights, and the one-pixel runs below must start from the
        // same ones.
        const float_lanes weight_in = weight;
        q.lanes_fn(r, g, b, weight, f.rule);
        for (int i = 0; i < lane_count; ++i) {
          float one = weight_in[i];
          q.fn(r[i], g[i], b[i], one, f.rule);
          const float lane = weight[i];
          // An ordinary comparison would accept 0 for -0. The two arise easily here: at its
          // threshold a falling ramp of the grid rule is -0, and the choice between equal zeros
          // must fall the same way in both forms.
          if (!test_support::same_bits(one, lane) && ++failures <= 5) {
            ADD_FAILURE() << std::setprecision(9) << q.name << " with " << f.name << " rule ("
                          << r[i] << ", " << g[i] << ", " << b[i] << ") from " << weight_in[i]
                          << ": " << test_support::lane_mismatch(lane, one);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace colorphrase
