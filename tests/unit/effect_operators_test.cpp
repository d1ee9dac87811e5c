// SPDX-License-Identifier: Apache-2.0
#include "colour/effect_operators.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "phrase/canonical_word.h"
#include "test_random.h"

namespace colorphrase {
namespace {

struct rgb {
  float r, g, b;
};

std::ostream& operator<<(std::ostream& os, const rgb& c) {
  os.precision(9);
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

rgb apply(effect_op_fn fn, rgb c, float s) {
  const color_rule rule;
  fn(c.r, c.g, c.b, s, rule);
  return c;
}

bool same_bits(const rgb& x, const rgb& y) {
  return std::bit_cast<uint32_t>(x.r) == std::bit_cast<uint32_t>(y.r) &&
         std::bit_cast<uint32_t>(x.g) == std::bit_cast<uint32_t>(y.g) &&
         std::bit_cast<uint32_t>(x.b) == std::bit_cast<uint32_t>(y.b);
}

struct listed_effect {
  canonical_word word;
  const char* name;
  effect_op_fn fn;
};

#define COLORPHRASE_LISTED_EFFECT(id, fn, ...) {canonical_word::id, #id, &fn<float>},
const listed_effect listed_effects[] = {COLORPHRASE_EFFECTS(COLORPHRASE_LISTED_EFFECT)};
#undef COLORPHRASE_LISTED_EFFECT

const char* word_of(effect_op_fn fn) {
  for (const listed_effect& e : listed_effects) {
    if (e.fn == fn) {
      return e.name;
    }
  }
  return "?";
}

// tolerance 0: bit for bit; otherwise the expected value is a four-decimal rounding.
struct effect_case {
  effect_op_fn fn;
  float s;
  rgb in;
  rgb want;
  float tolerance = 0.0f;
};

constexpr float four_decimals = 5e-5f;

void check_cases(const std::vector<effect_case>& cases) {
  for (const effect_case& c : cases) {
    const rgb got = apply(c.fn, c.in, c.s);
    SCOPED_TRACE(testing::Message() << '"' << word_of(c.fn) << "\" s=" << c.s << " on " << c.in
                                    << ": want " << c.want << ", got " << got);
    if (c.tolerance == 0.0f) {
      EXPECT_EQ(c.want.r, got.r);
      EXPECT_EQ(c.want.g, got.g);
      EXPECT_EQ(c.want.b, got.b);
    } else {
      EXPECT_NEAR(c.want.r, got.r, c.tolerance);
      EXPECT_NEAR(c.want.g, got.g, c.tolerance);
      EXPECT_NEAR(c.want.b, got.b, c.tolerance);
    }
  }
}

// Colours inside, on and outside the cube, and strengths over the whole range a rule can hand
// an operator, with a few awkward ones between.
std::vector<rgb> sweep_colours() {
  const float v[] = {-0.5f, -0.1f, 0.0f, 0.1f, 0.25f, 0.3333f, 0.5f, 0.7f, 0.9f, 1.0f, 1.2f, 1.5f};
  std::vector<rgb> out;
  for (float r : v) {
    for (float g : v) {
      for (float b : v) {
        out.push_back({r, g, b});
      }
    }
  }
  return out;
}

std::vector<float> sweep_strengths() {
  std::vector<float> out;
  for (int i = 0; i <= 35; ++i) {
    out.push_back(-0.75f + 0.05f * static_cast<float>(i));
  }
  for (float s : {1e-30f, -1e-30f, 0.0f, -0.0f, 0.3f * 0.75f, 0.999999f, -0.7499999f}) {
    out.push_back(s);
  }
  return out;
}

bool in_cube(const rgb& c) {
  return c.r >= 0.0f && c.r <= 1.0f && c.g >= 0.0f && c.g <= 1.0f && c.b >= 0.0f && c.b <= 1.0f;
}

TEST(EffectOperatorsTest, LightnessAndTint) {
  check_cases({
      // Exact arithmetic gives 0.4; 1 - 0.6f lands one ulp below 0.4f.
      {effect_light<float>, 1.0f, {0, 0, 0}, {0.39999998f, 0.39999998f, 0.39999998f}},
      {effect_light<float>, 1.0f, {1, 1, 1}, {1, 1, 1}},
      // Above 1 moves down; exact arithmetic gives 0.1 for blue.
      {effect_light<float>, 1.0f, {1.5f, 0.5f, -0.5f}, {1.3f, 0.7f, 0.099999964f}},
      {effect_light<float>, -0.5f, {1, 0.5f, 0}, {0.75f, 0.375f, 0}},
      {effect_dark<float>, 0.5f, {1, 0.5f, 0}, {0.75f, 0.375f, 0}},
      {effect_light<float>, 0.75f, {1, 0.5f, 0}, {1, 0.65f, 0.3f}},
      {effect_light<float>, -0.75f, {1, 0.5f, 0}, {0.625f, 0.3125f, 0}},
      // Neither brightens nor darkens.
      {effect_light<float>, NAN, {0.2f, 0.4f, 0.6f}, {0.2f, 0.4f, 0.6f}},
      {effect_warm<float>, 1.0f, {0.5f, 0.5f, 0.5f}, {0.57f, 0.479f, 0.451f}},
      // Leaves the cube.
      {effect_warm<float>, 1.0f, {1, 1, 1}, {1.07f, 0.979f, 0.951f}},
      {effect_cool<float>, 1.0f, {0.5f, 0.5f, 0.5f}, {0.43f, 0.521f, 0.549f}},
  });
}

TEST(EffectOperatorsTest, TargetColours) {
  check_cases({
      // Offsets have mean 0.
      {effect_red<float>, 1.0f, {0, 0, 1}, {1, 0, 0}},
      {effect_red<float>, 1.0f, {1, 1, 1}, {1.3333f, 0.3333f, 0.3333f}, four_decimals},
      {effect_red<float>, -1.0f, {0.2f, 0.4f, 0.6f}, {-0.6333f, 0.7667f, 1.1667f}, four_decimals},
      {effect_green<float>, 1.0f, {0.5f, 0.5f, 0.5f}, {0.0667f, 1.0667f, 0.1667f}, four_decimals},
      {effect_gray<float>, 1.0f, {0.9f, 0.3f, 0.3f}, {0.5f, 0.5f, 0.5f}},
      {effect_black<float>, 1.0f, {0.9f, 0.3f, 0.3f}, {0.25f, 0.25f, 0.25f}},
      {effect_white<float>, 1.0f, {0.9f, 0.3f, 0.3f}, {0.75f, 0.75f, 0.75f}},
      // At s = 0 only the rounding of the offsets remains; where a target component is not a
      // float (0.1, 0.2, 0.4) that rounding can step out of the cube.
      {effect_brown<float>, 0.0f, {0, 0, 0}, {-5.9604646e-09f, -2.9802323e-09f, 0}},
      {effect_green<float>, 0.0f, {0, 0, 0}, {0, 0, 5.9604646e-09f}},
      {effect_pink<float>, 0.0f, {0, 0, 0}, {0, -5.9604646e-09f, 0}},
      // Two ulps on green, above 1.
      {effect_brown<float>, 0.0f, {0.1f, 1, 0.3333f}, {0.10000002f, 1.0000001f, 0.3333f}},
  });
}

TEST(EffectOperatorsTest, ToneAndSpread) {
  const rgb ramp = {0.75f, 0.5f, 0.25f};  // mean 0.5
  check_cases({
      {effect_colorful<float>, -1.0f, {0.9f, 0.3f, 0.3f}, {0.5f, 0.5f, 0.5f}},
      {effect_colorful<float>, 1.0f, ramp, {1, 0.5f, 0}},
      {effect_bright<float>, 1.0f, {0.5f, 0.5f, 0.5f}, {0.75f, 0.75f, 0.75f}},
      {effect_bright<float>, 1.0f, ramp, {1, 0.75f, 0.5f}},
      {effect_bright<float>, 1.0f, {0, 0, 0}, {0, 0, 0}},
      {effect_bright<float>, 1.0f, {1, 1, 1}, {1, 1, 1}},
      // Mean above 1.
      {effect_bright<float>, 1.0f, {1.2f, 1.2f, 1.2f}, {1, 1, 1}},
      // Mean above 1; exact arithmetic gives 1.3, 1, 0.7.
      {effect_bright<float>, 0.5f, {1.5f, 1.2f, 0.9f}, {1.3000001f, 1.0000001f, 0.70000005f}},
      // Exact arithmetic gives 0.95, 0.6, 0.25.
      {effect_vibrant<float>, 0.4f, ramp, {0.95000005f, 0.6f, 0.25000003f}},
      {effect_dull<float>, 0.4f, ramp, {0.55f, 0.4f, 0.25f}},
      {effect_dull<float>, 1.0f, ramp, {0.25f, 0.25f, 0.25f}},
      {effect_strong<float>, 0.3f, ramp, {0.693f, 0.425f, 0.157f}},
      {effect_cloudy<float>, 1.0f, ramp, {0.35f, 0.35f, 0.35f}},
      // Exact arithmetic gives 0.33 for blue.
      {effect_cloudy<float>, 0.8f, ramp, {0.43f, 0.38f, 0.32999998f}},
      {effect_foggy<float>, 1.0f, ramp, {0.77f, 0.75f, 0.73f}},
      // Exact arithmetic gives 0.65 for red.
      {effect_hazy<float>, 1.0f, ramp, {0.65000004f, 0.6f, 0.55f}},
      {effect_sedate<float>, 1.0f, ramp, {0.6f, 0.5f, 0.4f}},
      {effect_foggy<float>, 1.0f, {0, 0, 0}, {0.65f, 0.65f, 0.65f}},
      {effect_foggy<float>, 1.0f, {1, 1, 1}, {0.85f, 0.85f, 0.85f}},
      // Mean below 0.
      {effect_foggy<float>, 1.0f, {-0.2f, -0.2f, -0.2f}, {0.65f, 0.65f, 0.65f}},
      {effect_contrasty<float>, 1.0f, {0.25f, 0.25f, 0.25f}, {0.15625f, 0.15625f, 0.15625f}},
      {effect_contrasty<float>, 1.0f, {0.75f, 0.75f, 0.75f}, {0.84375f, 0.84375f, 0.84375f}},
      {effect_contrasty<float>, 1.0f, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},
      {effect_contrasty<float>, -1.0f, {0.25f, 0.25f, 0.25f}, {0.34375f, 0.34375f, 0.34375f}},
      // Sky weight 0 tints toward yellow, sky weight 1 toward cyan.
      {effect_sunny<float>, 1.0f, {0.8f, 0.6f, 0.4f}, {0.9968f, 0.7888f, 0.5184f}, four_decimals},
      {effect_sunny<float>, 1.0f, {0.5f, 0.7f, 1}, {0.5860f, 0.8564f, 1.1684f}, four_decimals},
  });
}

TEST(EffectOperatorsTest, ContrastThenSpread) {
  const rgb ramp = {0.75f, 0.5f, 0.25f};
  check_cases({
      // Exact arithmetic gives 0.175 for blue.
      {effect_zippy<float>, 1.0f, ramp, {0.825f, 0.5f, 0.17500001f}},
      {effect_flat<float>, 1.0f, ramp, {0.55f, 0.5f, 0.45f}},
      // In range, so the fold leaves it; exact arithmetic gives 0.075 for blue.
      {effect_lively<float>, 1.0f, ramp, {0.925f, 0.5f, 0.07499999f}},
      // The spread reaches (1.35, 0.5, -0.35); the fold shrinks it back about the mean.
      {effect_lively<float>, 1.0f, {1, 0.5f, 0}, {1, 0.5f, 0}, four_decimals},
  });
}

// Colours where moving one rounding step (a float kept in double, or a double rounded early)
// changes the result, worked out independently in float and double arithmetic.
TEST(EffectOperatorsTest, RoundingPoints) {
  check_cases({
      // Common part rounded before the sum.
      {effect_brown<float>, -0.41f, {0.21f, 0.67f, 0.43f}, {0.08358335f, 0.81418335f, 0.55778337f}},
      // The product w L in float.
      {effect_bright<float>, 0.63f, {0.5f, 0.45f, 0.65f}, {0.65680003f, 0.6068f, 0.8068f}},
      // 3 a in float.
      {effect_contrasty<float>,
       -0.7f,
       {0.23f, 0.95f, 0.9f},
       {0.16596362f, 0.89604366f, 0.8453436f}},
      // 1 - beta s kept in double.
      {effect_foggy<float>,
       -0.36f,
       {0.22f, 0.42f, 0.03f},
       {0.049215995f, 0.31545597f, -0.20371202f}},
      // 0.3 s rounded before 1 + it.
      {effect_zippy<float>, -0.27f, {0.16f, 0.53f, 0.17f}, {0.1749714f, 0.51500136f, 0.18416142f}},
      // Tint kept in double until added.
      {effect_sunny<float>, 0.56f, {0.8f, 0.6f, 0.4f}, {0.9100109f, 0.7055309f, 0.4666982f}},
      // The same, at sky weight 1.
      {effect_sunny<float>, -0.56f, {0.5f, 0.7f, 1}, {0.45046714f, 0.61313975f, 0.90641975f}},
  });
}

TEST(EffectOperatorsTest, SunnyCasesSitAtSkyWeightZeroAndOne) {
  float q0 = -1.0f, q1 = -1.0f;
  const color_rule rule;
  weigh_sky_blue_colors(0.8f, 0.6f, 0.4f, q0, rule);
  weigh_sky_blue_colors(0.5f, 0.7f, 1.0f, q1, rule);
  EXPECT_EQ(0.0f, q0);
  EXPECT_EQ(1.0f, q1);
}

// These operators are their partner with the strength negated, bit for bit.
TEST(EffectOperatorsTest, MirroredPairsAgreeBitForBit) {
  struct pair {
    effect_op_fn fn;
    effect_op_fn partner;
  };
  const pair pairs[] = {
      {effect_dark<float>, effect_light<float>},
      {effect_cool<float>, effect_warm<float>},
      {effect_dull<float>, effect_vibrant<float>},
  };
  for (const pair& p : pairs) {
    for (const rgb& c : sweep_colours()) {
      for (float s : sweep_strengths()) {
        const rgb got = apply(p.fn, c, s);
        const rgb want = apply(p.partner, c, -s);
        ASSERT_TRUE(same_bits(want, got))
            << '"' << word_of(p.fn) << "\" s=" << s << " on " << c << ": " << got << " vs " << want;
      }
    }
  }
}

TEST(EffectOperatorsTest, ZeroStrengthLeavesLightnessAndTintUnchanged) {
  const effect_op_fn fns[] = {effect_light<float>, effect_dark<float>, effect_warm<float>,
                              effect_cool<float>};
  for (effect_op_fn fn : fns) {
    for (const rgb& c : sweep_colours()) {
      for (float s : {0.0f, -0.0f}) {
        const rgb got = apply(fn, c, s);
        ASSERT_TRUE(same_bits(c, got)) << "s=" << s << " on " << c << " gave " << got;
      }
    }
  }
}

// At s = 0 a target operator changes a colour only by the rounding of its offsets: at most two
// ulps of a channel near 1. Targets made of 0, 0.5 and 1 keep cube colours in the cube.
TEST(EffectOperatorsTest, ZeroStrengthTargetsChangeOnlyByRounding) {
  struct target {
    effect_op_fn fn;
    bool stays_in_cube;
  };
  const target targets[] = {
      {effect_red<float>, true},    {effect_green<float>, false},  {effect_blue<float>, true},
      {effect_cyan<float>, true},   {effect_magenta<float>, true}, {effect_yellow<float>, true},
      {effect_white<float>, true},  {effect_black<float>, true},   {effect_gray<float>, true},
      {effect_orange<float>, true}, {effect_brown<float>, false},  {effect_purple<float>, true},
      {effect_pink<float>, false},
  };
  for (const target& t : targets) {
    for (const rgb& c : sweep_colours()) {
      if (!in_cube(c)) {
        continue;
      }
      const rgb got = apply(t.fn, c, 0.0f);
      SCOPED_TRACE(testing::Message() << '"' << word_of(t.fn) << "\" on " << c << " gave " << got);
      EXPECT_LE(std::fabs(got.r - c.r), 1.2e-7f);
      EXPECT_LE(std::fabs(got.g - c.g), 1.2e-7f);
      EXPECT_LE(std::fabs(got.b - c.b), 1.2e-7f);
      if (t.stays_in_cube) {
        EXPECT_TRUE(in_cube(got));
      }
    }
  }
}

TEST(EffectOperatorsTest, ListHoldsEachEffectWordOnce) {
  int effect_words = 0;
  for (int i = 1; i <= canonical_word_count; ++i) {
    const auto word = static_cast<canonical_word>(i);
    const canonical_word_info info = describe_word(word);
    int listed = 0;
    for (const listed_effect& e : listed_effects) {
      listed += e.word == word;
    }
    if (info.categories & in_effect) {
      ++effect_words;
      EXPECT_EQ(1, listed) << '"' << info.text << '"';
    } else {
      EXPECT_EQ(0, listed) << '"' << info.text << "\" is no effect word";
    }
  }
  EXPECT_EQ(effect_words, static_cast<int>(std::size(listed_effects)));
}

// Applied twice, as a rule does, on finite colours in and out of the cube.
TEST(EffectOperatorsTest, FiniteInputsGiveNoNaN) {
  for (const listed_effect& e : listed_effects) {
    for (const rgb& c : sweep_colours()) {
      for (float s : sweep_strengths()) {
        const rgb got = apply(e.fn, apply(e.fn, c, s), s);
        ASSERT_FALSE(std::isnan(got.r) || std::isnan(got.g) || std::isnan(got.b))
            << '"' << e.name << "\" s=" << s << " on " << c << " gave " << got;
      }
    }
  }
}

// The batch forms against the one-pixel form: every operator, lane by lane, with a strength of
// its own in each lane, so one batch mixes brightening, darkening, zero and folded lanes, and
// with one strength for the whole batch (a rule that reaches every colour).
using effect_lanes_fn = void (*)(float_lanes& r, float_lanes& g, float_lanes& b, float_lanes s,
                                 const color_rule& rule);
using effect_uniform_fn = void (*)(float_lanes& r, float_lanes& g, float_lanes& b, float s,
                                   const color_rule& rule);

struct effect_widths {
  const char* name;
  effect_op_fn one;
  effect_lanes_fn lanes;
  effect_uniform_fn uniform;
};

#define COLORPHRASE_EFFECT_WIDTHS(id, fn, ...) \
  {#id, &fn<float>, &fn<float_lanes>, &fn<float_lanes, float>},
const effect_widths effect_width_pairs[] = {COLORPHRASE_EFFECTS(COLORPHRASE_EFFECT_WIDTHS)};
#undef COLORPHRASE_EFFECT_WIDTHS

using pseudo_random = test_support::test_random;

float sample_channel(pseudo_random& rng) {
  switch (rng.next() % 6) {
    case 0:
      return rng.between(-0.5f, 1.5f);
    case 1:  // byte values, as the pass makes them
      return static_cast<float>((rng.next() % 256) * (1.0 / 255.0));
    case 2:  // exact grid points, 0 and 1 among them
      return static_cast<float>(rng.next() % 9) * 0.125f;
    case 3:
      return rng.between(-1e4f, 1e4f);
    case 4: {
      const float big[] = {1e4f, -1e4f, -0.0f, 1e-30f, -1e-30f, 0.99999994f, 1.0000001f};
      return big[rng.next() % std::size(big)];
    }
    default:
      return rng.unit();
  }
}

rgb sample_colour(pseudo_random& rng) {
  rgb c{sample_channel(rng), sample_channel(rng), sample_channel(rng)};
  switch (rng.next() % 5) {  // ties between channels pick the same side of every comparison
    case 0:
      c.g = c.r;
      break;
    case 1:
      c.b = c.g;
      break;
    case 2:
      c.g = c.b = c.r;
      break;
    default:
      break;
  }
  return c;
}

float sample_strength(pseudo_random& rng) {
  const float odd[] = {0.0f,  -0.0f,   1.0f, -0.75f, 1e-30f,     -1e-30f,
                       0.75f, -0.375f, 1.5f, -1.0f,  0.9999999f, -0.7499999f};
  if (rng.next() % 4 == 0) return odd[rng.next() % std::size(odd)];
  return rng.between(-0.75f, 1.0f);
}

// Bit for bit; a NaN only has to stay NaN, since its payload follows operand order, which the
// compiler may choose differently for the two widths.
bool same_lane_bits(float want, float got) {
  if (std::isnan(want)) return std::isnan(got);
  return std::bit_cast<uint32_t>(want) == std::bit_cast<uint32_t>(got);
}

TEST(EffectOperatorsTest, BatchFormMatchesOnePixelForm) {
  constexpr int batches = 1024;
  const color_rule rule;
  for (const effect_widths& op : effect_width_pairs) {
    pseudo_random rng{0x5eedu};
    bool mismatch = false;
    for (int n = 0; n < batches && !mismatch; ++n) {
      rgb in[lane_count];
      float s[lane_count];
      float_lanes r, g, b, sl;
      for (int i = 0; i < lane_count; ++i) {
        in[i] = sample_colour(rng);
        s[i] = sample_strength(rng);
        r[i] = in[i].r;
        g[i] = in[i].g;
        b[i] = in[i].b;
        sl[i] = s[i];
      }
      // A NaN strength in some batches: "light" must leave that lane alone.
      if (n % 64 == 0) sl[n / 64 % lane_count] = s[n / 64 % lane_count] = NAN;
      float_lanes ur = r, ug = g, ub = b;
      op.lanes(r, g, b, sl, rule);
      op.uniform(ur, ug, ub, s[0], rule);
      for (int i = 0; i < lane_count && !mismatch; ++i) {
        const rgb want = apply(op.one, in[i], s[i]);
        const rgb got{r[i], g[i], b[i]};
        const rgb want_uniform = apply(op.one, in[i], s[0]);
        const rgb got_uniform{ur[i], ug[i], ub[i]};
        if (!same_lane_bits(want.r, got.r) || !same_lane_bits(want.g, got.g) ||
            !same_lane_bits(want.b, got.b)) {
          mismatch = true;
          ADD_FAILURE() << '"' << op.name << "\" batch " << n << " lane " << i << " s=" << s[i]
                        << " on " << in[i] << ": one pixel " << want << ", batch " << got;
        }
        if (!same_lane_bits(want_uniform.r, got_uniform.r) ||
            !same_lane_bits(want_uniform.g, got_uniform.g) ||
            !same_lane_bits(want_uniform.b, got_uniform.b)) {
          mismatch = true;
          ADD_FAILURE() << '"' << op.name << "\" batch " << n << " lane " << i << " s=" << s[0]
                        << " for every lane on " << in[i] << ": one pixel " << want_uniform
                        << ", batch " << got_uniform;
        }
      }
    }
  }
}

}  // namespace
}  // namespace colorphrase
