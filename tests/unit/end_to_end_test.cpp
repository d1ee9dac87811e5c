// SPDX-License-Identifier: Apache-2.0
// process_mimic_data against the stages composed by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "colorphrase/colorphrase.h"
#include "pipeline/pixel_chain.h"
#include "pipeline/sample_conversion.h"
#include "rules/build_rule.h"

namespace colorphrase {
namespace {

using w = canonical_word;

std::vector<uint8_t> test_pixels() {
  std::vector<uint8_t> bytes;
  // Each step divides 255, so every channel takes both 0 and 255. The grid has 18 * 16 * 6 = 1728
  // pixels, and the 256 reds after it bring the total to 1984.
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 17)
      for (int b = 0; b < 256; b += 51)
        bytes.insert(bytes.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
  // Reds of every lightness, where the dark-reds rule acts.
  for (int v = 0; v < 256; ++v)
    bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v / 5), uint8_t(v / 6)});
  return bytes;
}

std::vector<uint8_t> run_library(const std::vector<uint8_t>& in, const float* mimic,
                                 const float* tone, const char* text) {
  std::vector<uint8_t> out(in.size());
  // The call takes one pointer per byte instead of a buffer and a stride, so entries 3 * p to 3 *
  // p + 2 name the channels of pixel p. Source and destination are separate buffers, which leaves
  // the input intact for later comparison.
  std::vector<unsigned char*> src, dst;
  for (size_t i = 0; i < in.size(); ++i)
    src.push_back(const_cast<uint8_t*>(&in[i])), dst.push_back(&out[i]);
  process_mimic_data(src.data(), dst.data(), 3, static_cast<uint32_t>(in.size() / 3), 0, 0, mimic,
                     tone, text == nullptr ? nullptr : &text);
  // The call moves this local copy of the text pointer. Null afterwards means the phrase was read
  // to its end, so a sentence that stops the reader fails here and not only as a byte difference.
  EXPECT_EQ(text, nullptr);
  return out;
}

// Each stage is skipped when its argument is null. A null rule list and an empty one differ: the
// empty one still goes through apply_rules, which is what the empty text test relies on.
std::vector<uint8_t> run_composed(const std::vector<uint8_t>& in, const float* mimic,
                                  const float* tone, const rule_list* rules) {
  std::vector<uint8_t> out(in.size());
  tone_params params{};
  if (tone != nullptr) params = make_tone_params(tone);
  for (size_t i = 0; i < in.size(); i += 3) {
    // The channels stay floats from here through all three stages and become bytes once, at the
    // end. Rounding between stages, or another stage order, would give other bytes than the
    // library.
    float r = byte_to_channel(in[i]), g = byte_to_channel(in[i + 1]),
          b = byte_to_channel(in[i + 2]);
    if (mimic != nullptr)
      apply_mimic_transform(*reinterpret_cast<const mimic_params*>(mimic), r, g, b);
    if (tone != nullptr) apply_tone_block(r, g, b, &params);
    if (rules != nullptr) apply_rules(r, g, b, *rules, 0.3f);
    out[i] = channel_to_byte(r), out[i + 1] = channel_to_byte(g), out[i + 2] = channel_to_byte(b);
  }
  return out;
}

// Owns the rule list that run_composed only borrows, so the object has to live until that call
// returns.
struct ExampleRules {
  rule_list* list = make_rule_list();
  ExampleRules() {
    // The two rules stand in the order of the sentences in the tests' text: "vivid" corresponds to
    // vibrant, and "all colors except skin tones" to non with skintone_colors.
    build_rule(list, w::dark, w::red_colors, w::a_lot_more, w::vibrant);
    build_rule(list, w::non, w::skintone_colors, w::slightly_less, w::cool);
  }
  ~ExampleRules() { release_rule_list(list); }
};

TEST(EndToEnd, ExampleSentencesGiveTheComposedStages) {
  const std::vector<uint8_t> in = test_pixels();
  ExampleRules rules;
  const auto expected = run_composed(in, nullptr, nullptr, rules.list);
  const auto actual = run_library(
      in, nullptr, nullptr,
      "Make dark reds a lot more vivid. make all colors except skin tones slightly less cool.");
  EXPECT_EQ(actual, expected);
  EXPECT_NE(actual, in);  // the rules do change these pixels
}

TEST(EndToEnd, AllStagesTogether) {
  const std::vector<uint8_t> in = test_pixels();
  // The first float is the curve, 0.2. Six images of three floats follow, in the order red, green,
  // blue, cyan, magenta, yellow, so pure red goes to (0.9, 0.1, 0.05).
  const float mimic[19] = {0.2f, 0.9f, 0.1f,  0.05f, 0.1f, 0.85f, 0.2f,  0.1f, 0.15f, 0.9f,
                           0.1f, 0.9f, 0.95f, 0.9f,  0.1f, 0.8f,  0.95f, 0.9f, 0.2f};
  const float tone[6] = {0.2f, 0.3f, 0.25f, 0.1f, -0.1f, 0.05f};
  ExampleRules rules;
  const auto expected = run_composed(in, mimic, tone, rules.list);
  const auto actual = run_library(
      in, mimic, tone,
      "Make dark reds a lot more vivid. make all colors except skin tones slightly less cool.");
  EXPECT_EQ(actual, expected);
}

TEST(EndToEnd, EmptyTextStillFoldsWhatEarlierStagesPushedOut) {
  // A red image beyond the cube: without a text the byte saturates, with an empty text the
  // final fold-back brings the colour in and lowers the other channels.
  float mimic[19] = {0, 1.6f, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0};
  const std::vector<uint8_t> red = {255, 0, 0};
  // With curve 0 and the red image (1.6, 0, 0), pure red becomes 1.6 in the first channel, which
  // saturates to 255 while the others stay 0.
  EXPECT_EQ(run_library(red, mimic, nullptr, nullptr), (std::vector<uint8_t>{255, 0, 0}));
  const rule_list empty;
  const auto folded = run_library(red, mimic, nullptr, "");
  EXPECT_EQ(folded, run_composed(red, mimic, nullptr, &empty));
  // A text of spaces alone has to act as the empty text does, not as a missing one.
  EXPECT_EQ(folded, run_library(red, mimic, nullptr, "   "));
}

}  // namespace
}  // namespace colorphrase
