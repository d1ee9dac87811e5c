// SPDX-License-Identifier: Apache-2.0
#include "rules/color_rule.h"

#include <cstdlib>
#include <new>

namespace colorphrase {

rule_list* make_rule_list() noexcept {
  // malloc pairs with the free in release_rule_list.
  void* memory = std::malloc(sizeof(rule_list));
  return memory == nullptr ? nullptr : new (memory) rule_list{};
}

void release_rule_list(rule_list* list) noexcept {
  if (list == nullptr) return;
  color_rule* rule = list->first_rule;
  while (rule != nullptr) {
    // The link is read before the rule is freed, as its memory may not be touched afterwards.
    color_rule* next = rule->next;
    std::free(rule);
    rule = next;
  }
  std::free(list);
}

}  // namespace colorphrase
