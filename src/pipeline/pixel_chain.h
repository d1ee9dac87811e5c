// SPDX-License-Identifier: Apache-2.0
// The per-pixel chain: mimic, tone, rules with the final fold-back. Any stage may be absent.
#pragma once

#include "pipeline/mimic_transform.h"
#include "pipeline/tone_block.h"
#include "rules/apply_rules.h"
#include "simd/lanes.h"

namespace colorphrase {

struct pixel_chain {
  const mimic_params* mimic = nullptr;
  const tone_params* tone = nullptr;
  const rule_list* rules = nullptr;
};

COLORPHRASE_ISA_SCOPE_BEGIN

// The rule stage's final fold-back moves this share of the correction.
constexpr float rule_stage_fold_factor = 0.3f;

// The one orchestration of the chain, for one pixel and for the batch kernels alike: mimic,
// tone, then the rule stage with its fold-back, each where present. Colours is a pixel_colour
// form with mimic(block) and tone(params) as well.
template <class Colours>
inline void run_chain(const pixel_chain& chain, Colours& colours) {
  if (chain.mimic != nullptr) colours.mimic(*chain.mimic);
  if (chain.tone != nullptr) colours.tone(*chain.tone);
  if (chain.rules != nullptr) apply_rule_stage(*chain.rules, rule_stage_fold_factor, colours);
}

// One pixel through the chain.
struct chain_pixel : pixel_colour {
  void mimic(const mimic_params& block) { apply_mimic_transform(block, r, g, b); }
  void tone(const tone_params& tone) { apply_tone_block(r, g, b, tone); }
};

inline void run_pixel_chain(const pixel_chain& chain, float& r, float& g, float& b) {
  chain_pixel pixel{{r, g, b}};
  run_chain(chain, pixel);
}

COLORPHRASE_ISA_SCOPE_END
}  // namespace colorphrase
