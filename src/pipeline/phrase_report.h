// SPDX-License-Identifier: Apache-2.0
// A read-only report on a phrase text: the sentence loop run without pixels.
#pragma once

#include <cstdint>

namespace colorphrase {

struct phrase_report {
  uint32_t rule_count = 0;
  const char* stopped_at = nullptr;  // nullptr when the whole text was read
  uint32_t expected = 0;  // category bits (category_bit) readable at stopped_at, or at the end
};

// Reads `text` as a call of the pass would. Returns false, leaving `report` alone, when no
// memory can be had for the rules.
bool report_phrase(const char* text, phrase_report& report) noexcept;

}  // namespace colorphrase
