// SPDX-License-Identifier: Apache-2.0
// Steps that the rounding asks to make in double and round to single, made in single precision.
// The means and the fold's span reciprocal: rounding to nearest commutes with scaling by a power
// of two while the result stays a normal float, so every mantissa of the binades below, with the
// subnormal and largest floats where the results leave the normal range, covers every float.
// One operation on two floats (the operators' steps with 1 or 0.5) needs no such cover: double
// has more than twice single's digits. That is checked here on a sample of every binade.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>

#include "colour/fold_into_gamut.h"

namespace colorphrase {
namespace {

// Every float of the binades with the given exponent fields, both signs; stops after 5 failures.
template <class Check>
void expect_for_exponents(const char* what, std::initializer_list<uint32_t> exponents,
                          Check check) {
  int failures = 0;
  for (uint32_t exponent : exponents)
    for (uint32_t sign : {0u, 1u})
      for (uint32_t mantissa = 0; mantissa < (1u << 23); ++mantissa) {
        const float x = std::bit_cast<float>(sign << 31 | exponent << 23 | mantissa);
        const float want = check.in_double(x), got = check.in_single(x);
        if (std::bit_cast<uint32_t>(want) != std::bit_cast<uint32_t>(got) && ++failures <= 5)
          ADD_FAILURE() << std::hexfloat << what << " of " << x << ": got " << got << ", want "
                        << want;
      }
}

TEST(SinglePrecisionSteps, ThirdIsTheDoubleProductRounded) {
  struct third {
    static float in_double(float x) { return static_cast<float>(x * (1.0 / 3.0)); }
    static float in_single(float x) { return third_of(x); }
  };
  // Subnormal sums and those whose third is subnormal, two binades for the mantissa's pattern
  // against 3, and the largest floats.
  expect_for_exponents("a third", {0, 1, 2, 127, 128, 254}, third{});
}

TEST(SinglePrecisionSteps, ReciprocalIsTheDoubleQuotientRounded) {
  struct reciprocal {
    static float in_double(float x) { return static_cast<float>(1.0 / static_cast<double>(x)); }
    static float in_single(float x) { return reciprocal_of(x); }
  };
  // Spans whose reciprocal overflows or is subnormal, and one binade for the pattern.
  expect_for_exponents("the reciprocal", {0, 1, 2, 127, 252, 253, 254}, reciprocal{});
}

TEST(SinglePrecisionSteps, NonFiniteSumsAndSpans) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(third_of(inf), inf);
  EXPECT_EQ(third_of(-inf), -inf);
  EXPECT_TRUE(std::isnan(third_of(nan)));
  EXPECT_EQ(reciprocal_of(inf), 0.0f);
  EXPECT_FALSE(std::signbit(reciprocal_of(inf)));
  EXPECT_TRUE(std::signbit(reciprocal_of(-inf)));
  EXPECT_TRUE(std::isnan(reciprocal_of(nan)));
}

TEST(SinglePrecisionSteps, OneStepWithAUnitOrHalfIsTheDoubleStepRounded) {
  int failures = 0;
  auto expect_same = [&](const char* what, float x, float want, float got) {
    if (std::bit_cast<uint32_t>(want) != std::bit_cast<uint32_t>(got) &&
        !(std::isnan(want) && std::isnan(got)) && ++failures <= 5)
      ADD_FAILURE() << std::hexfloat << what << " with " << x << ": got " << got << ", want "
                    << want;
  };
  // Every binade and sign; in each the lowest and highest mantissas and every 61st between.
  for (uint32_t high = 0; high < 512; ++high)
    for (uint32_t mantissa = 0; mantissa < (1u << 23);
         mantissa += mantissa < 64 || mantissa >= (1u << 23) - 64 ? 1 : 61) {
      const float x = std::bit_cast<float>(high << 23 | mantissa);
      for (const double c : {1.0, -1.0, 0.5, -0.5, 0.0})
        expect_same("a sum", x, static_cast<float>(c + static_cast<double>(x)),
                    static_cast<float>(c) + x);
      expect_same("a half", x, static_cast<float>(0.5 * static_cast<double>(x)), 0.5f * x);
    }
}

}  // namespace
}  // namespace colorphrase
