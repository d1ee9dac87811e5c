// SPDX-License-Identifier: Apache-2.0
// The means and the fold's span reciprocal divide in single precision where the rounding asks
// for a product or quotient in double rounded to single. Rounding to nearest commutes with
// scaling by a power of two while the result stays a normal float, so every mantissa of the
// binades below, with the subnormal and largest floats where the results leave the normal range,
// covers every float.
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

TEST(SinglePrecisionDivision, ThirdIsTheDoubleProductRounded) {
  struct third {
    static float in_double(float x) { return static_cast<float>(x * (1.0 / 3.0)); }
    static float in_single(float x) { return third_of(x); }
  };
  // Subnormal sums and those whose third is subnormal, two binades for the mantissa's pattern
  // against 3, and the largest floats.
  expect_for_exponents("a third", {0, 1, 2, 127, 128, 254}, third{});
}

TEST(SinglePrecisionDivision, ReciprocalIsTheDoubleQuotientRounded) {
  struct reciprocal {
    static float in_double(float x) { return static_cast<float>(1.0 / static_cast<double>(x)); }
    static float in_single(float x) { return reciprocal_of(x); }
  };
  // Spans whose reciprocal overflows or is subnormal, and one binade for the pattern.
  expect_for_exponents("the reciprocal", {0, 1, 2, 127, 252, 253, 254}, reciprocal{});
}

TEST(SinglePrecisionDivision, NonFiniteSumsAndSpans) {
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

}  // namespace
}  // namespace colorphrase
