// SPDX-License-Identifier: Apache-2.0
#include "pipeline/prepared_pass.h"

#include <cstdlib>

#include "pipeline/sentence_loop.h"

namespace colorphrase {

// Builds the chain from the mimic block, tone parameters and rule list, which is enough to run one
// pixel at a time, then adds a table of batch functions, one entry per rule. Every early return
// leaves kernels_ null, and that alone tells callers to stay with single pixels and refuses kept
// colours.
prepared_pass::prepared_pass(const float* mimic, const float* tone_settings,
                             const char** phrase_text, const batch_kernel_set* kernels) noexcept {
  // Rules first: the host sees its text pointer written back even when no pixel follows.
  if (phrase_text != nullptr && *phrase_text != nullptr) rules_ = read_phrase_rules(*phrase_text);
  if (tone_settings != nullptr) {
    tone_ = make_tone_params(tone_settings);
    chain_.tone = &tone_;
  }
  if (mimic != nullptr) chain_.mimic = reinterpret_cast<const mimic_params*>(mimic);
  chain_.rules = rules_;
  batch_.stages = chain_;

  if (kernels == nullptr) return;
  size_t rule_count = 0;
  if (rules_ != nullptr)
    for (const color_rule* rule = rules_->first_rule; rule != nullptr; rule = rule->next)
      ++rule_count;
  // Without rules the allocation is skipped: malloc(0) may return null, which would pass for a
  // failure and cost the call its batches.
  if (rule_count > 0) {
    rule_functions_ =
        static_cast<rule_batch_functions*>(std::malloc(rule_count * sizeof(rule_batch_functions)));
    // Without the table the pass still runs, one pixel at a time.
    if (rule_functions_ == nullptr) return;
    size_t i = 0;
    for (const color_rule* rule = rules_->first_rule; rule != nullptr; rule = rule->next, ++i)
      if (!kernels->find_batch_functions(*rule, rule_functions_[i])) return;
  }
  batch_.rule_functions = rule_functions_;
  // Set last, so a non-null kernels_ means every rule has its table entry.
  kernels_ = kernels;
}

bool prepared_pass::keep_colours_across_calls() noexcept {
  if (kernels_ == nullptr) return false;
  // A repeated call keeps the cache already made.
  if (kept_colours_ == nullptr) kept_colours_ = colour_cache::make();
  return kept_colours_ != nullptr;
}

prepared_pass::~prepared_pass() {
  colour_cache::release(kept_colours_);
  std::free(rule_functions_);
  release_rule_list(rules_);
}

}  // namespace colorphrase
