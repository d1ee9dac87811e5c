// SPDX-License-Identifier: Apache-2.0
// Allocation failures while reading a text: linked with malloc wrapped, so that a chosen
// allocation can be made to fail.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "colorphrase/colorphrase.h"
#include "pipeline/sentence_loop.h"

// The linker's --wrap=malloc names: reserved, and required.
extern "C" void* __real_malloc(size_t size);  // NOLINT(bugprone-reserved-identifier)

namespace {
// Counts down allocations made while armed; the one that reaches 0 fails.
thread_local int allocations_until_failure = -1;
}  // namespace

extern "C" void* __wrap_malloc(size_t size) {  // NOLINT(bugprone-reserved-identifier)
  if (allocations_until_failure >= 0 && allocations_until_failure-- == 0) return nullptr;
  return __real_malloc(size);
}

namespace colorphrase {
namespace {

size_t rules_read_with_failure_at(int failing_allocation, const char*& text) {
  allocations_until_failure = failing_allocation;
  rule_list* list = read_phrase_rules(text);
  allocations_until_failure = -1;
  if (list == nullptr) return SIZE_MAX;
  size_t count = 0;
  for (const color_rule* rule = list->first_rule; rule != nullptr; rule = rule->next) ++count;
  release_rule_list(list);
  return count;
}

TEST(AllocationFailure, LostRuleLeavesTheOthers) {
  const char* const source = "Make reds more vivid. Make blues less dark. Make grays more warm.";
  struct Case {
    int failing_allocation;  // 0 is the list head, 1 the first rule, ...
    size_t rules;
  } cases[] = {{1, 2}, {2, 2}, {3, 2}, {4, 3}};
  for (const Case& c : cases) {
    const char* text = source;
    EXPECT_EQ(rules_read_with_failure_at(c.failing_allocation, text), c.rules)
        << c.failing_allocation;
    EXPECT_EQ(text, nullptr);  // the whole text was still read
  }
}

TEST(AllocationFailure, NoListMeansNoRuleStageAndAnUntouchedPointer) {
  const char* text = "Make reds more vivid.";
  EXPECT_EQ(rules_read_with_failure_at(0, text), SIZE_MAX);
  EXPECT_STREQ(text, "Make reds more vivid.");

  // Through the pass: the pixel goes through unchanged, as without a text.
  unsigned char pixel[3] = {200, 30, 40};
  unsigned char* slots[3] = {&pixel[0], &pixel[1], &pixel[2]};
  allocations_until_failure = 0;
  process_mimic_data(slots, slots, 3, 1, 0, 0, nullptr, nullptr, &text);
  allocations_until_failure = -1;
  EXPECT_EQ(pixel[0], 200);
  EXPECT_EQ(pixel[1], 30);
  EXPECT_EQ(pixel[2], 40);
}

// The table of batch functions is the call's last allocation; without it the pass runs one
// pixel at a time, with the same bytes.
TEST(AllocationFailure, NoBatchTableGivesTheSameBytes) {
  std::vector<unsigned char> pixels;
  for (int v = 0; v < 256; ++v)
    pixels.insert(pixels.end(), {uint8_t(v), uint8_t(v / 3), uint8_t(255 - v)});
  auto run = [&](int failing_allocation) {
    std::vector<unsigned char> out = pixels;
    std::vector<unsigned char*> slots;
    slots.reserve(out.size());
    for (unsigned char& sample : out) slots.push_back(&sample);
    const char* text = "Make dark reds a lot more vivid. Make blues less dark.";
    allocations_until_failure = failing_allocation;
    process_mimic_data(slots.data(), slots.data(), 3, 256, 0, 0, nullptr, nullptr, &text);
    allocations_until_failure = -1;
    EXPECT_EQ(text, nullptr);
    return out;
  };
  const std::vector<unsigned char> expected = run(-1);
  EXPECT_NE(expected, pixels);
  EXPECT_EQ(run(3), expected);  // list head, two rules, then the table
}

}  // namespace
}  // namespace colorphrase
