// SPDX-License-Identifier: Apache-2.0
// Calls large enough to remember their computed colours give the one-pixel bytes, on both
// entries, and no call ever takes a result remembered by another.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pipeline/pass_sizes.h"
#include "pipeline/process_pass.h"
#include "test_random.h"

namespace colorphrase {
namespace {

// Two entries, since the adjacent literals of the second text join into one string. The first
// drives every run of the two-entry test; the second gives the alternating test a chain with
// different output.
const char* const kTexts[] = {
    "Make dark reds a lot more vivid. make all colors except skin tones slightly less cool.",
    "Make light blues more cyan. Make medium greens less colorful. Make pale grays completely "
    "white.",
};
const float kTone[6] = {0.05f, 0.10f, 0.05f, 0.02f, -0.02f, 0.03f};

// A page whose colours come back far apart, rarely next to each other: what the memo is for.
std::vector<uint8_t> page_of_returning_colours(uint32_t pixels, uint32_t palette_size,
                                               uint64_t seed) {
  // A fixed seed makes the page the same on every run, so a failure can be repeated.
  test_support::test_random rng{seed};
  std::vector<uint8_t> palette(3 * size_t{palette_size});
  for (uint8_t& v : palette) v = static_cast<uint8_t>(rng.below(256));
  std::vector<uint8_t> page(3 * size_t{pixels});
  for (uint32_t p = 0; p < pixels; ++p) {
    // Each pixel draws its palette entry independently, so repeats land at scattered positions.
    // With 700 entries over 256 * 160 = 40960 pixels, an entry comes back about 58 times on
    // average.
    const uint32_t c = rng.below(palette_size);
    for (int k = 0; k < 3; ++k) page[3 * size_t{p} + k] = palette[3 * size_t{c} + k];
  }
  return page;
}

std::vector<uint8_t> through_rows(const std::vector<uint8_t>& page, uint32_t width,
                                  const char* text, const batch_kernel_set* kernels) {
  std::vector<uint8_t> out(page.size());
  const char* host_text = text;
  const prepared_pass prepared(nullptr, kTone, &host_text, kernels);
  // Rows are packed without padding, so the page must hold a whole number of them: 122880 bytes /
  // 3 / 256 gives 160 rows.
  const uint32_t height = static_cast<uint32_t>(page.size() / 3 / width);
  run_rows(page.data(), 3 * size_t{width}, out.data(), 3 * size_t{width}, width, height, prepared);
  return out;
}

// Through pointer slots, in place or into a separate page.
std::vector<uint8_t> through_slots(const std::vector<uint8_t>& page, bool in_place,
                                   const batch_kernel_set* kernels) {
  // Working on a copy keeps the caller's page intact when the pass writes in place.
  std::vector<uint8_t> samples = page, out(page.size());
  // One pointer per sample, not per pixel, so pixel p owns slots 3p to 3p + 2. The vectors they
  // point into must not be resized before the pass has run.
  std::vector<unsigned char*> source(page.size()), destination(page.size());
  for (size_t i = 0; i < page.size(); ++i) {
    source[i] = samples.data() + i;
    destination[i] = in_place ? samples.data() + i : out.data() + i;
  }
  const char* host_text = kTexts[0];
  const prepared_pass prepared(nullptr, kTone, &host_text, kernels);
  const auto pixels = static_cast<uint32_t>(page.size() / 3);
  run_pass({source.data(), destination.data(), 3, pixels, 0, 0}, prepared);
  return in_place ? samples : out;
}

TEST(ColourMemo, RemembersColoursOnBothEntries) {
  constexpr uint32_t width = 256, height = 160;
  static_assert(width * height >= memo_call_pixels, "the call must be large enough for the memo");
  const std::vector<uint8_t> page = page_of_returning_colours(width * height, 700, 99);
  const std::vector<uint8_t> expected_rows = through_rows(page, width, kTexts[0], nullptr);
  const std::vector<uint8_t> expected_slots = through_slots(page, false, nullptr);
  // The runs without a kernel set are the reference for all that follows, so both entries must
  // agree there first.
  ASSERT_EQ(expected_rows, expected_slots);
  for (instruction_set isa :
       {instruction_set::baseline, instruction_set::avx2, instruction_set::avx512}) {
    // An instruction set this machine lacks is passed over, not failed.
    if (!instruction_set_available(isa)) continue;
    const batch_kernel_set* set = &kernels_for(isa);
    EXPECT_EQ(through_rows(page, width, kTexts[0], set), expected_rows) << set->name;
    EXPECT_EQ(through_slots(page, false, set), expected_slots) << set->name;
    EXPECT_EQ(through_slots(page, true, set), expected_slots) << set->name << " in place";
  }
}

// Alternating chains on one page, call after call on one thread: each call's bytes are its own
// chain's.
TEST(ColourMemo, NoCallTakesAnotherCallsResults) {
  constexpr uint32_t width = 128, height = memo_call_pixels / width;
  const std::vector<uint8_t> page = page_of_returning_colours(width * height, 300, 7);
  const std::vector<uint8_t> expected[2] = {through_rows(page, width, kTexts[0], nullptr),
                                            through_rows(page, width, kTexts[1], nullptr)};
  // If both chains gave the same bytes, a result carried over from the other chain would go
  // unnoticed below.
  ASSERT_NE(expected[0], expected[1]);
  // Even calls use the first text and odd calls the second, so each call after the first meets the
  // same colours its predecessor computed under the other chain. A remembered result that outlived
  // its call would show up as wrong bytes.
  for (int call = 0; call < 300; ++call) {
    ASSERT_EQ(through_rows(page, width, kTexts[call % 2], &best_kernels()), expected[call % 2])
        << "call " << call;
  }
}

}  // namespace
}  // namespace colorphrase
