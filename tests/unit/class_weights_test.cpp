// SPDX-License-Identifier: Apache-2.0
#include "colour/class_weights.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <iterator>
#include <limits>

#include "lane_check.h"
#include "simd/lanes.h"

namespace colorphrase {
namespace {

using named_class = test_support::named_weight;

// Expands the class list into one row per class, holding its name, its one-pixel function and its
// batch function. A class added to the list therefore joins both sweeps without further work here.
constexpr named_class all_classes[] = {
#define COLORPHRASE_NAMED_CLASS(id, fn, ...) {#id, &fn<float>, &fn<float_lanes>},
    COLORPHRASE_COLOR_CLASSES(COLORPHRASE_NAMED_CLASS)
#undef COLORPHRASE_NAMED_CLASS
};
// Makes a change in the number of classes a deliberate one: adding or removing a class stops the
// build until this count is updated.
static_assert(std::size(all_classes) == 18);

// The weight parameter is written in place, so prior is what the function finds there on entry.
// Tests pass different priors to show that the old value has no influence.
float weigh(class_weight_fn fn, float r, float g, float b, float prior = 1.0f) {
  const color_rule rule;
  float weight = prior;
  fn(r, g, b, weight, rule);
  return weight;
}

// Both name and why serve only the failure message, and why may be empty.
struct weight_case {
  const char* name;
  class_weight_fn fn;
  float r, g, b;
  float expected;
  const char* why;
};

// Compares exactly, without a tolerance, and carries on after a failure so that one run reports
// every bad row. Nine significant digits are enough to tell any two floats apart in the message.
void expect_cases(const weight_case* begin, const weight_case* end) {
  for (const weight_case* c = begin; c != end; ++c) {
    const float actual = weigh(c->fn, c->r, c->g, c->b);
    EXPECT_EQ(actual, c->expected)
        << std::setprecision(9) << c->name << " (" << c->r << ", " << c->g << ", " << c->b
        << "): " << c->why << "; got " << actual << ", want " << c->expected;
  }
}

// The rows with fractional weights are the sensitive ones: a weight strictly between 0 and 1 moves
// with the coefficients, while a full 0 or 1 can hide a small change. The colour (0.5, 0.25, 0.75)
// shows this twice, weighing 0.75 as blue and 0.25 as magenta.
TEST(ClassWeights, DocumentedWeights) {
  // Expected values are the exact single-precision results; the three inexact ones differ in
  // their last bits if the forms are evaluated in single precision.
  static const weight_case cases[] = {
      {"colors", weigh_colors, 0.25f, 0.5f, 0.75f, 1.0f, "every colour"},
      {"colors", weigh_colors, -3.0f, 7.0f, 1.5f, 1.0f, "also outside the cube"},
      {"red", weigh_red_colors, 1, 0, 0, 1.0f, "pure red"},
      {"red", weigh_red_colors, 0, 1, 0, 0.0f, "pure green"},
      {"white", weigh_white_colors, 1, 1, 1, 1.0f, ""},
      {"white", weigh_white_colors, 0.75f, 1, 1, 0.25f, "red a quarter up the ramp"},
      {"white", weigh_white_colors, 0.5f, 0.5f, 0.5f, 0.0f, "below the ramp"},
      {"black", weigh_black_colors, 0, 0, 0, 1.0f, ""},
      {"black", weigh_black_colors, 0.375f, 0.25f, 0.125f, 0.625f, "red form binds"},
      {"gray", weigh_gray_colors, 0.5f, 0.5f, 0.5f, 1.0f, ""},
      {"gray", weigh_gray_colors, 0, 0, 0, 0.0f, "sum too low"},
      {"gray", weigh_gray_colors, 1, 1, 1, 0.0f, "sum too high"},
      {"blue", weigh_blue_colors, 0.5f, 0.25f, 0.75f, 0.75f, ""},
      {"magenta", weigh_magenta_colors, 0.5f, 0.25f, 0.75f, 0.25f, "same first form as blue"},
      {"orange", weigh_orange_colors, 1, 0.5f, 0, 1.0f, ""},
      {"orange", weigh_orange_colors, 0.75f, 0.5f, 0.375f, 0.625f, ""},
      {"orange", weigh_orange_colors, 1.25f, 0.5f, -0.25f, 1.0f, "outside the cube"},
      {"skintone", weigh_skintone_colors, 0.75f, 0.5f, 0.375f, 1.0f, ""},
      {"sky-blue", weigh_sky_blue_colors, 0, 0, 1, 0.666668f, "fourth form, in double"},
      {"brown", weigh_brown_colors, 0, 0, 0, 0.43802264f, "first form, in double"},
      {"red", weigh_red_colors, 0, 0, 0, 0.057181425f, "second form, in double"},
  };
  expect_cases(std::begin(cases), std::end(cases));
}

TEST(ClassWeights, RedGivesEveryNeutralTheSameWeight) {
  // The second form's channel terms cancel on neutrals, leaving only its offset term.
  for (int level = 0; level <= 255; ++level) {
    // Scales the byte level in double and rounds once to float, so level 51 becomes 0.2f.
    const float x = static_cast<float>(level * (1.0 / 255.0));
    EXPECT_EQ(weigh(weigh_red_colors, x, x, x), 0.057181425f)
        << std::setprecision(9) << "level " << level << " got " << weigh(weigh_red_colors, x, x, x);
  }
  // The cancelling does not depend on the channels lying between 0 and 1, so the same exact weight
  // is expected for negative and large neutrals.
  for (float x : {-2.0f, -0.5f, 1.5f, 3.0f, 100.0f}) {
    EXPECT_EQ(weigh(weigh_red_colors, x, x, x), 0.057181425f) << "outside the cube at " << x;
  }
}

// Both rows of a class are needed, since a function stuck at 1 or at 0 would still pass one of
// them. The class "colors" is left out because it weighs every colour 1 and so has no stranger.
TEST(ClassWeights, TypicalMembersAndStrangers) {
  // Guards every class against a sign or coefficient slip: a plain member weighs 1, a colour
  // from the far side of the cube weighs 0.
  static const weight_case cases[] = {
      {"red", weigh_red_colors, 1, 0, 0, 1.0f, "member"},
      {"red", weigh_red_colors, 0, 1, 1, 0.0f, "cyan"},
      {"green", weigh_green_colors, 0, 1, 0, 1.0f, "member"},
      {"green", weigh_green_colors, 1, 0, 1, 0.0f, "magenta"},
      {"blue", weigh_blue_colors, 0, 0, 1, 1.0f, "member"},
      {"blue", weigh_blue_colors, 1, 1, 0, 0.0f, "yellow"},
      {"cyan", weigh_cyan_colors, 0, 1, 1, 1.0f, "member"},
      {"cyan", weigh_cyan_colors, 1, 0, 0, 0.0f, "red"},
      {"magenta", weigh_magenta_colors, 1, 0, 1, 1.0f, "member"},
      {"magenta", weigh_magenta_colors, 0, 1, 0, 0.0f, "green"},
      {"yellow", weigh_yellow_colors, 1, 1, 0, 1.0f, "member"},
      {"yellow", weigh_yellow_colors, 0, 0, 1, 0.0f, "blue"},
      {"white", weigh_white_colors, 0.95f, 0.92f, 1, 1.0f, "member"},
      {"white", weigh_white_colors, 1, 1, 0, 0.0f, "yellow"},
      {"black", weigh_black_colors, 0.1f, 0.2f, 0.25f, 1.0f, "member"},
      {"black", weigh_black_colors, 0, 0, 1, 0.0f, "blue"},
      {"gray", weigh_gray_colors, 0.4f, 0.42f, 0.44f, 1.0f, "member"},
      {"gray", weigh_gray_colors, 1, 0, 0, 0.0f, "red"},
      {"skintone", weigh_skintone_colors, 0.75f, 0.5f, 0.375f, 1.0f, "member"},
      {"skintone", weigh_skintone_colors, 0, 0, 1, 0.0f, "blue"},
      {"yellow-green", weigh_yellow_green_colors, 0.125f, 1, 0, 1.0f, "member"},
      {"yellow-green", weigh_yellow_green_colors, 1, 0, 1, 0.0f, "magenta"},
      {"orange", weigh_orange_colors, 1, 0.5f, 0, 1.0f, "member"},
      {"orange", weigh_orange_colors, 0, 0.5f, 1, 0.0f, "azure"},
      {"purple", weigh_purple_colors, 0.5f, 0, 1, 1.0f, "member"},
      {"purple", weigh_purple_colors, 0, 1, 0, 0.0f, "green"},
      {"pink", weigh_pink_colors, 1, 0.5f, 0.75f, 1.0f, "member"},
      {"pink", weigh_pink_colors, 0, 1, 0, 0.0f, "green"},
      {"brown", weigh_brown_colors, 0.5f, 0.25f, 0, 1.0f, "member"},
      {"brown", weigh_brown_colors, 0, 0, 1, 0.0f, "blue"},
      {"sky-blue", weigh_sky_blue_colors, 0.4f, 0.6f, 1, 1.0f, "member"},
      {"sky-blue", weigh_sky_blue_colors, 1, 0.5f, 0, 0.0f, "orange"},
      {"foliage-green", weigh_foliage_green_colors, 0.2f, 0.5f, 0.1f, 1.0f, "member"},
      {"foliage-green", weigh_foliage_green_colors, 1, 0, 1, 0.0f, "magenta"},
  };
  expect_cases(std::begin(cases), std::end(cases));
}

// Every class on a grid that reaches well outside the unit cube: the weight is a number in
// [0, 1] and does not depend on what the weight held before the call.
TEST(ClassWeights, SweepStaysInUnitRangeAndIgnoresPriorWeight) {
  // These 21 levels give 21 * 21 * 21 = 9261 colours for each class, and each colour is weighed
  // with three priors. The extremes of 1e30 stay well below the float limit of about 3.4e38, which
  // leaves room for scaling and adding channels without reaching infinity.
  static const float levels[] = {-1e30f, -100.0f, -1.5f, -0.25f, -0.0f, 0.0f,   0.05f,
                                 0.125f, 0.3f,    0.45f, 0.5f,   0.55f, 0.7f,   0.8f,
                                 0.9f,   1.0f,    1.25f, 2.0f,   3.0f,  100.0f, 1e30f};
  // A NaN prior spreads through sums and products, so it exposes a function that computes with the
  // old weight instead of overwriting it. The zero prior covers reads that a NaN can slip past,
  // such as a minimum that discards it.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const named_class& c : all_classes) {
    int failures = 0;
    for (float r : levels) {
      for (float g : levels) {
        for (float b : levels) {
          const float w = weigh(c.fn, r, g, b, 1.0f);
          const bool in_range = w >= 0.0f && w <= 1.0f;  // false for NaN
          // Compares bits, so a zero that changes sign with the prior counts as a difference too.
          // The zero-prior check below uses ordinary equality, where +0 and -0 are equal.
          const bool same_from_nan =
              std::bit_cast<uint32_t>(weigh(c.fn, r, g, b, nan)) == std::bit_cast<uint32_t>(w);
          const bool same_from_zero = weigh(c.fn, r, g, b, 0.0f) == w;
          // The counter advances only for a bad colour, because the right side of && is skipped
          // otherwise. At most five messages are printed per class, which keeps a broken class
          // from flooding the log with thousands.
          if (!(in_range && same_from_nan && same_from_zero) && ++failures <= 5) {
            ADD_FAILURE() << c.name << " (" << r << ", " << g << ", " << b << ") gave " << w
                          << (in_range ? "" : " out of [0, 1]")
                          << (same_from_nan && same_from_zero ? "" : ", depends on prior weight");
          }
        }
      }
    }
  }
}

// Deterministic colours for comparing the batch form with the one-pixel form: uniform values
// in and around the cube, exact grid points, signed zeros, far-away values, the forms' own
// offsets, and channels tied to one another.
class colour_source : public test_support::lane_sample_source {
 public:
  // The fixed seed makes each new source deliver the same colours. Handing specials to the base
  // constructor works because it is a static constant, which exists before any member of this
  // object.
  colour_source() : lane_sample_source(0x2545f4914f6cdd1dull, 8, draw::kind_first, specials) {}

 private:
  static constexpr float specials[] = {0.0f,     -0.0f,    1.0f,     0.5f,     0.7f,      0.3f,
                                       0.9f,     1e6f,     -1e6f,    1e-30f,   -1e-30f,   0.07169f,
                                       0.25869f, 0.57679f, 2.42321f, 0.23245f, -0.01023f, 0.6f};
};

// Hand-picked colours first: -5 * (0.5 - 0.5) is -0, which must still give a weight of +0.
constexpr float fixed_colours[][3] = {
    {0.5f, 0.5f, 0.5f}, {0.5f, 0.25f, 0.125f}, {0.75f, 0.5f, 0.375f}, {0, 0, 0}, {1, 1, 1},
    {0, 0, 1},          {-0.0f, -0.0f, -0.0f}, {1e6f, -1e6f, 0.5f},
};

// The weight functions keep their running minimum in double and round it once. That must give
// the weight of rounding every form to single precision and taking the minimum of those:
// sequences of forms that round to the same float, to zeros of either sign, past the float
// range, NaN, in every order.
TEST(ClassWeights, MinimumInDoubleRoundsLikeEachForm) {
  using namespace class_weight_detail;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double tiny = 1e-300, huge = 1e300;
  const double just_below_one = std::nextafter(1.0, 0.0), just_above_one = 1.0 + 1e-12;
  const double halfway = 0.5 + std::ldexp(1.0, -25);  // rounds to 0.5 or its neighbour
  const double values[] = {0.25,
                           0.5,
                           halfway,
                           std::nextafter(halfway, 0.0),
                           1.0,
                           tiny,
                           -tiny,
                           0.0,
                           -0.0,
                           nan,
                           inf,
                           -inf,
                           huge,
                           -huge,
                           just_below_one,
                           just_above_one,
                           3.4028235677973366e38};
  constexpr int count = static_cast<int>(std::size(values));
  int failures = 0;
  for (int i = 0; i < count; ++i)
    for (int j = 0; j < count; ++j)
      for (int k = 0; k < count; ++k) {
        const double forms[] = {values[i], values[j], values[k]};
        float reference = 1.0f;
        for (double form : forms) {
          const float value = static_cast<float>(form);
          if (value < reference) reference = value;
        }
        reference = reference <= 0.0f ? 0.0f : reference;
        double m = 1.0;
        for (double form : forms) lower_to_form(form, m);
        const float weight = floored_weight(m);
        if (!test_support::same_bits(weight, reference) && ++failures <= 5)
          ADD_FAILURE() << std::setprecision(17) << "forms " << forms[0] << ", " << forms[1] << ", "
                        << forms[2] << ": got " << weight << ", want " << reference;
      }
}

// The batch form runs lane by lane through the same IEEE operations as the one-pixel form, so
// each lane must give the same bits.
TEST(ClassWeights, BatchMatchesOnePixelBitForBit) {
  constexpr int batches = 512;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const color_rule rule;
  for (const named_class& c : all_classes) {
    // A fresh source per class gives every class the same colours, so a failure does not depend on
    // which classes ran before it.
    colour_source source;
    int failures = 0;
    // Counts across batches rather than within one, so all eight fixed colours are used even when
    // a batch is narrower. With four lanes they fill the first two batches, and random colours
    // follow.
    int fixed = 0;
    for (int batch = 0; batch < batches; ++batch) {
      float_lanes r, g, b, weight;
      for (int i = 0; i < lane_count; ++i) {
        float x, y, z;
        if (fixed < static_cast<int>(std::size(fixed_colours))) {
          x = fixed_colours[fixed][0], y = fixed_colours[fixed][1], z = fixed_colours[fixed][2];
          ++fixed;
        } else {
          source.colour(x, y, z);
        }
        r[i] = x, g[i] = y, b[i] = z;
        weight[i] = i % 2 == 0 ? nan : 0.5f;  // the prior weight must not matter
      }
      c.lanes_fn(r, g, b, weight, rule);
      for (int i = 0; i < lane_count; ++i) {
        // Reads the colour back from the lanes after the batch call, which relies on that call
        // changing nothing but weight.
        const float one = weigh(c.fn, r[i], g[i], b[i]);
        const float lane = weight[i];
        const bool same = test_support::same_bits(one, lane);
        // Equal bits are not enough, because both forms could agree on -0. The sign bit of the
        // one-pixel result is therefore checked as well, and a matching pair of negative zeros
        // still fails.
        if ((!same || std::signbit(one)) && ++failures <= 5) {
          ADD_FAILURE() << std::setprecision(9) << c.name << " (" << r[i] << ", " << g[i] << ", "
                        << b[i] << "): " << test_support::lane_mismatch(lane, one)
                        << (same ? ", but a weight of 0 is written as +0" : "");
        }
      }
    }
  }
}

}  // namespace
}  // namespace colorphrase
