// The per-pixel chain: mimic, tone, rules with the final fold-back. Any stage may be absent.
#pragma once

#include "pipeline/mimic_transform.h"
#include "pipeline/tone_block.h"
#include "rules/apply_rules.h"

namespace colorphrase {

struct pixel_chain {
  const mimic_params* mimic = nullptr;
  const tone_params* tone = nullptr;
  const rule_list* rules = nullptr;
};

// The rule stage's final fold-back moves this share of the correction.
constexpr float rule_stage_fold_factor = 0.3f;

inline void run_pixel_chain(const pixel_chain& chain, float& r, float& g, float& b) {
  if (chain.mimic != nullptr) apply_mimic_transform(*chain.mimic, r, g, b);
  if (chain.tone != nullptr) apply_tone_block(r, g, b, *chain.tone);
  if (chain.rules != nullptr) apply_rules(r, g, b, *chain.rules, rule_stage_fold_factor);
}

}  // namespace colorphrase
