// SPDX-License-Identifier: Apache-2.0
// Evaluating a rule list on a colour (one pixel, or a batch of pixels).
#pragma once

#include "colour/fold_into_gamut.h"
#include "rules/color_rule.h"
#include "simd/lanes.h"

namespace colorphrase {
COLORPHRASE_ISA_SCOPE_BEGIN

// Repeated strong effects must not carry a colour off towards overflow: shrink the spread a
// hundredfold and the mean to 0.99 of itself once any channel leaves +-100000.
template <class F>
inline void check_runaway(F& r, F& g, F& b) {
  const F low = splat<F>(-100000.0f), high = splat<F>(100000.0f);
  const mask_of<F> runaway =
      either(either(either(r<low, r> high), either(g<low, g> high)), either(b<low, b> high));
  if (!any(runaway)) return;
  // This mean adds red and blue first, unlike the others.
  const F m = third_of((r + b) + g);
  auto shrink = [m](F c) { return narrow(widen((c - m) - m) * 0.01 + widen(m)); };
  r = select(runaway, shrink(r), r);
  g = select(runaway, shrink(g), g);
  b = select(runaway, shrink(b), b);
}

// The effect's two turns with strength times weight (one for every lane of a batch, or a lane's
// own), each followed by the runaway check where `check` asks for it.
template <class F, class S, class Effect>
inline void affect_twice(F& r, F& g, F& b, S amount, const color_rule& rule, bool check,
                         Effect effect) {
  effect(r, g, b, amount, rule);
  if (check) check_runaway(r, g, b);
  effect(r, g, b, amount, rule);
  if (check) check_runaway(r, g, b);
}

// Where the weight is above 0, the effect runs twice with strength times weight (with the
// runaway check where `check` asks for it); elsewhere the colour stays.
template <class F, class Effect>
inline void apply_weighted_effect(F& r, F& g, F& b, F weight, const color_rule& rule, bool check,
                                  Effect effect) {
  const mask_of<F> acts = weight > splat<F>(0.0f);
  if (!any(acts)) return;
  const F amount = rule.strength * weight;
  F er = r, eg = g, eb = b;
  affect_twice(er, eg, eb, amount, rule, check, effect);
  r = select(acts, er, r);
  g = select(acts, eg, g);
  b = select(acts, eb, b);
}

// The runaway check looks at every fourth rule of the chain.
inline bool checks_runaway(unsigned position) { return position % 4 == 3; }

// The rule stage over any form of colours: one pixel here, a group of batches in the batch
// kernels. Colours::apply_rule(rule, position) runs one rule, Colours::fold(factor) the
// fold-back with the share `factor` that ends the stage.
template <class Colours>
inline void apply_rule_stage(const rule_list& list, float factor, Colours& colours) {
  unsigned position = 0;
  for (const color_rule* rule = list.first_rule; rule != nullptr; rule = rule->next, ++position)
    colours.apply_rule(*rule, position);
  colours.fold(factor);
}

// How strongly a rule reaches one colour: weight 1, the class sets it, the qualifier narrows it.
inline float rule_weight(const color_rule& rule, float r, float g, float b) {
  float weight = 1.0f;
  rule.class_fn(r, g, b, weight, rule);
  rule.qualifier_fn(r, g, b, weight, rule);
  return weight;
}

// One pixel's colour: the rule's weight, and its effect where the weight is above 0.
struct pixel_colour {
  float& r;
  float& g;
  float& b;
  void apply_rule(const color_rule& rule, unsigned position) {
    const float weight = rule_weight(rule, r, g, b);
    apply_weighted_effect(r, g, b, weight, rule, checks_runaway(position), rule.effect_fn);
  }
  void fold(float factor) { fold_into_gamut(r, g, b, factor); }
};

// The rules in chain order on one colour, then the fold-back with the share `factor`.
inline void apply_rules(float& r, float& g, float& b, const rule_list& list, float factor) {
  pixel_colour colour{r, g, b};
  apply_rule_stage(list, factor, colour);
}

COLORPHRASE_ISA_SCOPE_END
}  // namespace colorphrase
