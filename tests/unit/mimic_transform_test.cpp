// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "colorphrase/colorphrase.h"
#include "pipeline/mimic_transform.h"

namespace colorphrase {
namespace {

using rgb = std::array<float, 3>;

// Each corner is its own image, in the order red, green, blue, cyan, magenta, yellow, so only the
// curve can change a colour. With curve 0 the result equals the input.
mimic_params identity_block(float curve) {
  return {curve, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
}

// The stage writes through references, so it changes this function's own copy and the caller's
// colour stays as it was.
rgb transform(const mimic_params& block, rgb c) {
  apply_mimic_transform(block, c[0], c[1], c[2]);
  return c;
}

TEST(MimicTransform, CurveBendsTheMiddleAndKeepsTheEnds) {
  struct Case {
    float curve, in, out;
  } cases[] = {{1.0f, 0.5f, 0.75f}, {-1.0f, 0.5f, 0.25f}, {0.5f, 0.5f, 0.625f},
               {1.0f, 0.0f, 0.0f},  {1.0f, 1.0f, 1.0f},   {-0.7f, 1.0f, 1.0f}};
  // The curve is (curve + 1 - curve * x) * x: for curve 1 and x 0.5, (2 - 0.5) * 0.5 = 0.75. At x
  // = 1 the factor is 1 whatever the curve, and at x = 0 the product is 0. Equal channels keep the
  // images out of the result.
  for (const Case& c : cases) {
    const rgb out = transform(identity_block(c.curve), {c.in, c.in, c.in});
    EXPECT_EQ(out, (rgb{c.out, c.out, c.out})) << "curve " << c.curve << " on " << c.in;
  }
}

TEST(MimicTransform, CurvePrecision) {
  // curve * x in single precision, then (curve + 1 - that) * x in double, rounded once.
  const float curve = 0.37f, x = 0.2901961f;
  // Storing the product in a float forces its rounding before the double arithmetic; keeping it in
  // double could change the last bit of the result.
  const float bend = curve * x;
  const float expected = static_cast<float>((static_cast<double>(curve) + 1.0 - bend) * x);
  EXPECT_EQ(apply_mimic_curve(x, curve), expected);
}

TEST(MimicTransform, CornersGoToTheirImagesAndGreysStayGrey) {
  const mimic_params block{0.0f,
                           {0.8f, 0.1f, 0.2f},
                           {0.1f, 0.9f, 0.3f},
                           {0.2f, 0.1f, 0.7f},
                           {0.1f, 0.8f, 0.9f},
                           {0.9f, 0.2f, 0.8f},
                           {0.95f, 0.9f, 0.1f}};
  struct Case {
    rgb corner;
    const float* image;
  } cases[] = {{{1, 0, 0}, block.red_image},     {{0, 1, 0}, block.green_image},
               {{0, 0, 1}, block.blue_image},    {{0, 1, 1}, block.cyan_image},
               {{1, 0, 1}, block.magenta_image}, {{1, 1, 0}, block.yellow_image}};
  for (const Case& c : cases) {
    EXPECT_EQ(transform(block, c.corner), (rgb{c.image[0], c.image[1], c.image[2]}))
        << c.corner[0] << c.corner[1] << c.corner[2];
  }
  // With equal channels only black and white carry weight, so the six images drop out.
  for (float v : {0.0f, 0.25f, 0.5f, 1.0f}) EXPECT_EQ(transform(block, {v, v, v}), (rgb{v, v, v}));
}

TEST(MimicTransform, InterpolatesInsideTheTetrahedron) {
  mimic_params block = identity_block(0.0f);
  block.red_image[0] = 0.8f, block.red_image[1] = 0.1f, block.red_image[2] = 0.2f;
  // (1, 0.5, 0) is case 1: 0.5 * red image + 0.5 * yellow image.
  EXPECT_EQ(transform(block, {1.0f, 0.5f, 0.0f}), (rgb{0.9f, 0.55f, 0.1f}));
}

// On a boundary between two tetrahedra (two channels equal) both formulas give the same colour.
// Channels and images on a grid of 1/8 make every step exact, so the results are known exactly.
TEST(MimicTransform, TetrahedronBoundaries) {
  const mimic_params block{0.0f,
                           {0.75f, 0.125f, 0.25f},
                           {0.125f, 0.875f, 0.25f},
                           {0.25f, 0.125f, 0.75f},
                           {0.125f, 0.75f, 0.875f},
                           {0.875f, 0.25f, 0.75f},
                           {1.0f, 0.875f, 0.125f}};
  struct Case {
    rgb in, out;
    const char* boundary;
  } cases[] = {
      {{0.5f, 0.5f, 0.25f}, {0.5f, 0.46875f, 0.28125f}, "R = G > B: only yellow weighs"},
      {{0.5f, 0.25f, 0.5f}, {0.46875f, 0.3125f, 0.4375f}, "R = B > G: only magenta weighs"},
      {{0.25f, 0.5f, 0.5f}, {0.28125f, 0.4375f, 0.46875f}, "G = B > R: only cyan weighs"},
      {{0.75f, 0.25f, 0.25f}, {0.625f, 0.3125f, 0.375f}, "G = B < R: only red weighs"},
      {{0.25f, 0.75f, 0.25f}, {0.3125f, 0.6875f, 0.375f}, "R = B < G: only green weighs"},
      {{0.25f, 0.25f, 0.75f}, {0.375f, 0.3125f, 0.625f}, "R = G < B: only blue weighs"},
  };
  // Worked example for the first row: the smallest channel, 0.25, weighs white and the step up to
  // 0.5 gives yellow 0.25. Green is then 0.25 + 0.25 * 0.875 = 0.46875.
  for (const Case& c : cases) EXPECT_EQ(transform(block, c.in), c.out) << c.boundary;
}

// The tetrahedron is the one the ordered tests name, also where channels tie or are NaN and the
// tests give outcomes no ordered triple gives. Infinite images make the choice show: a weight of
// 0 on an infinite image is NaN, so a tie resolved toward the other tetrahedron changes the
// result. The reference follows the tests as they are written.
TEST(MimicTransform, EveryOutcomeOfTheTestsPicksItsTetrahedron) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const mimic_params block{0.0f,
                           {inf, 0.125f, 0.25f},
                           {0.125f, inf, 0.25f},
                           {0.25f, 0.125f, inf},
                           {-inf, 0.75f, 0.875f},
                           {0.875f, -inf, 0.75f},
                           {1.0f, 0.875f, -inf}};
  auto reference = [&](rgb c) {
    const float R = c[0], G = c[1], B = c[2];
    int top, bottom;  // 0 red, 1 green, 2 blue
    if (R >= G) {
      top = G >= B || R >= B ? 0 : 2;
      bottom = G >= B ? 2 : 1;
    } else {
      top = R >= B || G >= B ? 1 : 2;
      bottom = R >= B ? 2 : 0;
    }
    const float channel[] = {R, G, B};
    const int middle = 3 - top - bottom;
    const float* primary[] = {block.red_image, block.green_image, block.blue_image};
    const float* secondary[] = {block.cyan_image, block.magenta_image, block.yellow_image};
    const float w1 = channel[top] - channel[middle], w2 = channel[middle] - channel[bottom];
    rgb out;
    for (int k = 0; k < 3; ++k)
      out[k] = (w1 * primary[top][k] + w2 * secondary[bottom][k]) + channel[bottom];
    return out;
  };
  const float values[] = {0.25f, 0.5f, nan};
  for (float r : values)
    for (float g : values)
      for (float b : values) {
        const rgb got = transform(block, {r, g, b}), want = reference({r, g, b});
        // Which NaN an operation passes on is the compiler's choice; any NaN is NaN.
        for (int k = 0; k < 3; ++k)
          EXPECT_TRUE(std::bit_cast<uint32_t>(got[k]) == std::bit_cast<uint32_t>(want[k]) ||
                      (std::isnan(got[k]) && std::isnan(want[k])))
              << "(" << r << ", " << g << ", " << b << ") channel " << k << ": got " << got[k]
              << ", want " << want[k];
      }
}

TEST(MimicTransform, ImagesOutsideTheCubeAreNotLimitedHere) {
  mimic_params block = identity_block(0.0f);
  block.red_image[0] = 1.5f;
  // The value above 1 has to survive as a float for later stages; limiting comes with the
  // conversion to bytes.
  EXPECT_EQ(transform(block, {1, 0, 0})[0], 1.5f);
}

TEST(MimicTransform, IdentityBlockThroughThePassKeepsEveryByte) {
  const mimic_params block = identity_block(0.0f);
  std::vector<uint8_t> bytes;
  for (int r = 0; r < 256; r += 5)
    for (int g = 0; g < 256; g += 3)
      for (int b = 0; b < 256; b += 17)
        bytes.insert(bytes.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
  std::vector<uint8_t> out(bytes.size());
  std::vector<unsigned char*> src, dst;
  for (size_t i = 0; i < bytes.size(); ++i) src.push_back(&bytes[i]), dst.push_back(&out[i]);
  // The address of the first member stands for the whole block, which relies on its 19 floats
  // lying next to each other without padding.
  process_mimic_data(src.data(), dst.data(), 3, static_cast<uint32_t>(bytes.size() / 3), 0, 0,
                     &block.curve, nullptr, nullptr);
  EXPECT_EQ(out, bytes);
}

}  // namespace
}  // namespace colorphrase
