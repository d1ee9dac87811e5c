// Evaluating a rule list on one colour.
#pragma once

#include "rules/color_rule.h"
#include "rules/fold_into_gamut.h"

namespace colorphrase {

// Repeated strong effects must not carry a colour off towards overflow: shrink the spread a
// hundredfold and the mean to 0.99 of itself once any channel leaves +-100000.
inline void check_runaway(float& r, float& g, float& b) {
  constexpr float bound = 100000.0f;
  if (r >= -bound && r <= bound && g >= -bound && g <= bound && b >= -bound && b <= bound) return;
  // This mean adds red and blue first, unlike the others.
  const float m = static_cast<float>(static_cast<double>((r + b) + g) * (1.0 / 3.0));
  auto shrink = [m](float c) {
    return static_cast<float>(static_cast<double>((c - m) - m) * 0.01 + static_cast<double>(m));
  };
  r = shrink(r);
  g = shrink(g);
  b = shrink(b);
}

inline void apply_rules(float& r, float& g, float& b, const rule_list& list, float factor) {
  unsigned position = 0;
  for (const color_rule* rule = list.first_rule; rule != nullptr; rule = rule->next, ++position) {
    float weight = 1.0f;
    rule->class_fn(r, g, b, weight, *rule);
    rule->qualifier_fn(r, g, b, weight, *rule);
    if (weight > 0.0f) {
      const float amount = rule->strength * weight;
      const bool check = position % 4 == 3;
      rule->effect_fn(r, g, b, amount, *rule);
      if (check) check_runaway(r, g, b);
      rule->effect_fn(r, g, b, amount, *rule);
      if (check) check_runaway(r, g, b);
    }
  }
  fold_into_gamut(r, g, b, factor);
}

}  // namespace colorphrase
