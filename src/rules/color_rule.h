// SPDX-License-Identifier: Apache-2.0
// The rule list: one rule per understood sentence, chained in order. The record itself is
// colour/rule_record.h, below both the colour operators that read it and the rules.
#pragma once

#include "colour/rule_record.h"  // IWYU pragma: export

namespace colorphrase {

struct rule_list {
  color_rule* first_rule = nullptr;
  // Where the next rule is linked: appending stays constant-time for texts of many sentences.
  color_rule* last_rule = nullptr;
};

// An empty list from the general allocator, or nullptr when none can be had.
rule_list* make_rule_list() noexcept;

// Frees every rule in chain order, then the head. Accepts nullptr.
void release_rule_list(rule_list* list) noexcept;

}  // namespace colorphrase
