// SPDX-License-Identifier: Apache-2.0
// Turning the four words of a sentence into a rule at the end of a list.
#pragma once

#include "phrase/canonical_word.h"
#include "rules/color_rule.h"

namespace colorphrase {

// Returns 0 when a rule was appended; -1 when the list or a word is missing (nothing is
// allocated then) or when no memory can be had for the rule.
int build_rule(rule_list* list, canonical_word qualifier, canonical_word color_class,
               canonical_word amount, canonical_word effect) noexcept;

}  // namespace colorphrase
