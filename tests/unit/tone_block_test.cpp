// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "colorphrase/colorphrase.h"
#include "pipeline/tone_block.h"

namespace colorphrase {
namespace {

using rgb = std::array<float, 3>;

// Fields in block order: lightness, chroma, contrast, red, green, blue.
rgb tone(tone_params p, rgb c) {
  // The colours are changed in place through the references; c is this helper's own copy, so a
  // case's input stays intact for later checks.
  apply_tone_block(c[0], c[1], c[2], &p);
  return c;
}

// Six different values make a wrong slot visible: the host's second number, 2, must land in
// contrast and its third, 3, in chroma, the reverse of the struct's own order.
TEST(ToneBlock, HostOrderSwapsContrastAndChroma) {
  const float host[6] = {1, 2, 3, 4, 5, 6};
  const tone_params p = make_tone_params(host);
  EXPECT_EQ(p.lightness, 1);
  EXPECT_EQ(p.contrast, 2);
  EXPECT_EQ(p.chroma, 3);
  EXPECT_EQ(p.red_curve, 4);
  EXPECT_EQ(p.green_curve, 5);
  EXPECT_EQ(p.blue_curve, 6);
}

// Lightness 1 takes 0.5 to 0.5 + 0.5 * (1 - 0.5) = 0.75. Contrast leaves 0.5 alone at either sign,
// but its signs are not mirror images: at 0.25, contrast 1 moves the value down by 0.09375 and -1
// moves it up by 0.1875.
TEST(ToneBlock, CurvesOnTheMean) {
  struct Case {
    tone_params p;
    float grey_in, grey_out;
  } cases[] = {
      {{1, 0, 0, 0, 0, 0}, 0.5f, 0.75f},        {{-1, 0, 0, 0, 0, 0}, 0.5f, 0.25f},
      {{0, 0, 1, 0, 0, 0}, 0.25f, 0.15625f},    {{0, 0, 1, 0, 0, 0}, 0.75f, 0.84375f},
      {{0, 0, -1, 0, 0, 0}, 0.25f, 0.4375f},    {{0, 0, -1, 0, 0, 0}, 0.75f, 0.5625f},
      {{0, 0, 1, 0, 0, 0}, 0.5f, 0.5f},         {{0, 0, -3, 0, 0, 0}, 0.5f, 0.5f},
      {{0, 0, 0.0005f, 0, 0, 0}, 0.25f, 0.25f},  // within the dead band
  };
  // A grey's mean is its own value and it has no chroma to add, so each output channel is the
  // curve's result itself. The bent results are exact binary fractions, hence the comparison
  // without tolerance.
  for (const Case& c : cases) {
    const rgb out = tone(c.p, {c.grey_in, c.grey_in, c.grey_in});
    EXPECT_EQ(out, (rgb{c.grey_out, c.grey_out, c.grey_out}))
        << "lightness " << c.p.lightness << " contrast " << c.p.contrast << " on " << c.grey_in;
  }
  // The float nearest 0.001 lies just above the double 0.001 and already bends the curve.
  EXPECT_NE(tone({0, 0, 0.001f, 0, 0, 0}, {0.25f, 0.25f, 0.25f})[0], 0.25f);
}

TEST(ToneBlock, ChromaScale) {
  struct Case {
    float chroma;
    rgb in, out;
  } cases[] = {
      {0.5f, {0.6f, 0.5f, 0.4f}, {0.725f, 0.5f, 0.275f}},  // 1.5 * (1 + 0.5)
      {-0.5f, {0.6f, 0.5f, 0.4f}, {0.55f, 0.5f, 0.45f}},
      {-1.0f, {0.6f, 0.5f, 0.4f}, {0.5f, 0.5f, 0.5f}},
      {0.01f, {0.6f, 0.5f, 0.4f}, {0.651500046f, 0.5f, 0.3485f}},  // factor jumps to 1.515
  };
  for (const Case& c : cases) {
    const rgb out = tone({0, c.chroma, 0, 0, 0, 0}, c.in);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(out[i], c.out[i]) << c.chroma << " channel " << i;
  }
  // The loop allows a few units in the last place; this pins the exact float.
  EXPECT_EQ(tone({0, 0.01f, 0, 0, 0, 0}, {0.6f, 0.5f, 0.4f})[0], 0.651500046f);
}

// The second case tells a fold from clipping each channel, which would leave green at 0.96. The
// fold moves all three and keeps their even spacing, with steps of 0.1 shrinking to 0.058.
TEST(ToneBlock, CandidatesOutsideTheCubeFold) {
  // chroma 1: candidate (1.69999993, 0.5, -0.700000048) folds to (1, 0.5, 0).
  EXPECT_EQ(tone({0, 1, 0, 0, 0, 0}, {0.9f, 0.5f, 0.1f}), (rgb{1, 0.5f, 0}));
  // lightness 1: candidate (1.06, 0.96, 0.859999955) folds to (1, 0.942, 0.883999944).
  const rgb out = tone({1, 0, 0, 0, 0, 0}, {0.9f, 0.8f, 0.7f});
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[1], 0.942f);
  EXPECT_EQ(out[2], 0.883999944f);
}

// The sign runs against lightness: a positive curve darkens its channel, 0.5 to 0.25, and leaves
// the other two alone.
TEST(ToneBlock, ChannelCurves) {
  EXPECT_EQ(tone({0, 0, 0, 1, 0, 0}, {0.5f, 0.5f, 0.5f}), (rgb{0.25f, 0.5f, 0.5f}));
  EXPECT_EQ(tone({0, 0, 0, -1, 0, 0}, {0.5f, 0.5f, 0.5f}), (rgb{0.75f, 0.5f, 0.5f}));
  EXPECT_EQ(tone({0, 0, 0, 0, 1, -1}, {0.5f, 0.5f, 0.5f}), (rgb{0.5f, 0.25f, 0.75f}));
  EXPECT_EQ(tone({0, 0, 0, 1, 1, 1}, {0, 1, 0}), (rgb{0, 1, 0}));  // black and white stay
}

TEST(ToneBlock, AllZeroSettingsKeepEveryByte) {
  std::vector<uint8_t> bytes;
  // Each channel runs through all 256 byte values: v * 7 wraps modulo 256, and as 7 is odd no
  // value repeats.
  for (int v = 0; v < 256; ++v)
    bytes.insert(bytes.end(), {uint8_t(v), uint8_t(255 - v), uint8_t(v * 7)});
  std::vector<uint8_t> out(bytes.size());
  std::vector<unsigned char*> src, dst;
  // One pointer per byte, 768 in each list. Neither byte vector may grow after this, or the
  // pointers would dangle.
  for (size_t i = 0; i < bytes.size(); ++i) src.push_back(&bytes[i]), dst.push_back(&out[i]);
  const float settings[6] = {0, 0, 0, 0, 0, 0};
  process_mimic_data(src.data(), dst.data(), 3, 256, 0, 0, nullptr, settings, nullptr);
  EXPECT_EQ(out, bytes);
}

}  // namespace
}  // namespace colorphrase
