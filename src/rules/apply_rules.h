// Evaluating a rule list on a colour (one pixel, or a batch of pixels).
#pragma once

#include "rules/color_rule.h"
#include "rules/fold_into_gamut.h"

namespace colorphrase {

// Repeated strong effects must not carry a colour off towards overflow: shrink the spread a
// hundredfold and the mean to 0.99 of itself once any channel leaves +-100000.
template <class F>
inline void check_runaway(F& r, F& g, F& b) {
  const F low = splat<F>(-100000.0f), high = splat<F>(100000.0f);
  const mask_of<F> runaway =
      either(either(either(r<low, r> high), either(g<low, g> high)), either(b<low, b> high));
  if (!any(runaway)) return;
  // This mean adds red and blue first, unlike the others.
  const F m = narrow(widen((r + b) + g) * (1.0 / 3.0));
  auto shrink = [m](F c) { return narrow(widen((c - m) - m) * 0.01 + widen(m)); };
  r = select(runaway, shrink(r), r);
  g = select(runaway, shrink(g), g);
  b = select(runaway, shrink(b), b);
}

// The effect's two turns with strength times weight, each followed by the runaway check where
// `check` asks for it.
template <class F, class Effect>
inline void affect_twice(F& r, F& g, F& b, F amount, const color_rule& rule, bool check,
                         Effect effect) {
  effect(r, g, b, amount, rule);
  if (check) check_runaway(r, g, b);
  effect(r, g, b, amount, rule);
  if (check) check_runaway(r, g, b);
}

// For one pixel the functions are the rule's own slots.
struct rule_own_slots {
  void weigh(const color_rule& rule, unsigned, float r, float g, float b, float& weight) const {
    rule.class_fn(r, g, b, weight, rule);
  }
  void qualify(const color_rule& rule, unsigned, float r, float g, float b, float& weight) const {
    rule.qualifier_fn(r, g, b, weight, rule);
  }
  void affect_twice(const color_rule& rule, unsigned, float& r, float& g, float& b, float amount,
                    bool check) const {
    colorphrase::affect_twice(r, g, b, amount, rule, check, rule.effect_fn);
  }
};

// The rules in chain order: weight 1, the class sets it, the qualifier narrows it, and where it
// is above 0 the effect runs twice with strength times weight (with the runaway check at every
// fourth rule). `slots` supplies the rule's functions at the width of F.
template <class F, class Slots>
inline void apply_rules(F& r, F& g, F& b, const rule_list& list, F factor, const Slots& slots) {
  unsigned position = 0;
  for (const color_rule* rule = list.first_rule; rule != nullptr; rule = rule->next, ++position) {
    F weight = splat<F>(1.0f);
    slots.weigh(*rule, position, r, g, b, weight);
    slots.qualify(*rule, position, r, g, b, weight);
    const mask_of<F> acts = weight > splat<F>(0.0f);
    if (!any(acts)) continue;
    const F amount = rule->strength * weight;
    F er = r, eg = g, eb = b;
    slots.affect_twice(*rule, position, er, eg, eb, amount, position % 4 == 3);
    r = select(acts, er, r);
    g = select(acts, eg, g);
    b = select(acts, eb, b);
  }
  fold_into_gamut(r, g, b, factor);
}

inline void apply_rules(float& r, float& g, float& b, const rule_list& list, float factor) {
  apply_rules(r, g, b, list, factor, rule_own_slots{});
}

}  // namespace colorphrase
