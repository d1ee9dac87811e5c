// SPDX-License-Identifier: Apache-2.0
// Effect operators that move a colour toward or away from a fixed point or along a fixed
// direction: lighter and darker, warmer and cooler, and the thirteen target colours.
//
// Rounding is pinned: a step that touches a double constant runs in double on the widened
// floats and is rounded to float once, where the step stores its result; steps between floats
// alone stay in float.
//
// Written once over the channel type F (see simd/lanes.h) and the strength's type S: F = S =
// float has the effect_op_fn shape, F = S = float_lanes runs a batch of pixels, each lane with
// its own strength, and F = float_lanes with S = float a batch with one strength for every lane,
// whose steps on the strength alone are then made once.
#pragma once

#include "colour/fold_into_gamut.h"
#include "colour/rule_record.h"
#include "simd/lanes.h"

namespace colorphrase {
COLORPHRASE_ISA_SCOPE_BEGIN

// Brightening (s > 0) keeps 1 - 0.4 s of each channel's distance to white; darkening (s < 0)
// keeps 1 + 0.5 s of each channel. Zero and NaN strengths leave the colour alone. Both
// candidates are computed and the sign picks one, so a batch needs no branch.
template <class F, class S = F>
inline void effect_light(F& r, F& g, F& b, S s, const color_rule&) {
  const S zero = splat<S>(0.0f);
  const mask_of<S> lighter = s > zero, darker = s < zero;

  // The steps with one float and 1 or 0.5 are single-precision ones (simd/lanes.h).
  const S a_up = narrow(0.4 * widen(s));
  const S k_up = 1.0f - a_up;
  // Referred to: a copy in the closure is a double for every lane, which GCC keeps in memory.
  const double_of<F> k_up_wide = wide_like<F>(widen(k_up));
  auto toward_white = [&k_up_wide](F c) { return narrow(1.0 - (1.0 - widen(c)) * k_up_wide); };

  const S a_down = 0.5f * s;
  const S k_down = 1.0f + a_down;

  r = select(lighter, toward_white(r), select(darker, r * k_down, r));
  g = select(lighter, toward_white(g), select(darker, g * k_down, g));
  b = select(lighter, toward_white(b), select(darker, b * k_down, b));
}

template <class F, class S = F>
inline void effect_dark(F& r, F& g, F& b, S s, const color_rule& rule) {
  effect_light(r, g, b, -s, rule);
}

// A fixed offset toward red and away from blue, the same on every colour.
template <class F, class S = F>
inline void effect_warm(F& r, F& g, F& b, S s, const color_rule&) {
  const S a = narrow(0.7 * widen(s));
  r = narrow(widen(r) + wide_like<F>(0.1 * widen(a)));
  g = narrow(widen(g) - wide_like<F>(0.03 * widen(a)));
  b = narrow(widen(b) - wide_like<F>(0.07 * widen(a)));
}

template <class F, class S = F>
inline void effect_cool(F& r, F& g, F& b, S s, const color_rule& rule) {
  effect_warm(r, g, b, -s, rule);
}

// Shrinks the colour's offset from the target (tr, tg, tb): the part that differs between the
// channels by 1 - s, the part common to all three by 1 - s/2. At s = 1 the colour lands on the
// grey line through the target, half its mean offset away. The target is the same for every
// lane of a batch.
// c + x for a double constant c and a float x, rounded to single: a single-precision sum where c
// is a float itself (simd/lanes.h), as most target components are.
template <class F>
inline F add_target(double c, F x) {
  const float single = static_cast<float>(c);
  if (static_cast<double>(single) == c) return single + x;
  return narrow(c + widen(x));
}

template <class F, class S>
inline void pull_toward_color(F& r, F& g, F& b, S s, double tr, double tg, double tb) {
  const F dr = add_target(-tr, r);
  const F dg = add_target(-tg, g);
  const F db = add_target(-tb, b);
  const S k = 1.0f - s;
  const F m = channel_mean(dr, dg, db);
  const F common = narrow(wide_like<F>(1.0 - 0.5 * widen(s)) * widen(m));
  r = add_target(tr, k * (dr - m) + common);
  g = add_target(tg, k * (dg - m) + common);
  b = add_target(tb, k * (db - m) + common);
}

// The target colours. Green keeps a touch of blue.
template <class F, class S = F>
inline void effect_red(F& r, F& g, F& b, S s, const color_rule&) {
  pull_toward_color(r, g, b, s, 1.0, 0.0, 0.0);
}
template <class F, class S = F>
inline void effect_green(F& r, F& g, F& b, S s, const color_rule&) {
  pull_toward_color(r, g, b, s, 0.0, 1.0, 0.1);
}
template <class F, class S = F>
inline void effect_blue(F& r, F& g, F& b, S s, const color_rule&) {
  pull_toward_color(r, g, b, s, 0.0, 0.0, 1.0);
}
template <class F, class S = F>
inline void effect_cyan(F& r, F& g, F& b, S s, const color_rule&) {
  pull_toward_color(r, g, b, s, 0.0, 1.0, 1.0);
}
template <class F, class S = F>
inline void effect_magenta(F& r, F& g, F& b, S s, const color_rule&) {
  pull_toward_color(r, g, b, s, 1.0, 0.0, 1.0);
}
template <class F, class S = F>
inline void effect_yellow(F& r, F& g, F& b, S s, const color_rule&) {
  pull_toward_color(r, g, b, s, 1.0, 1.0, 0.0);
}
template <class F, class S = F>
inline void effect_white(F& r, F& g, F& b, S s, const color_rule&) {
  pull_toward_color(r, g, b, s, 1.0, 1.0, 1.0);
}
template <class F, class S = F>
inline void effect_black(F& r, F& g, F& b, S s, const color_rule&) {
  pull_toward_color(r, g, b, s, 0.0, 0.0, 0.0);
}
template <class F, class S = F>
inline void effect_gray(F& r, F& g, F& b, S s, const color_rule&) {
  pull_toward_color(r, g, b, s, 0.5, 0.5, 0.5);
}
template <class F, class S = F>
inline void effect_orange(F& r, F& g, F& b, S s, const color_rule&) {
  pull_toward_color(r, g, b, s, 1.0, 0.5, 0.0);
}
template <class F, class S = F>
inline void effect_brown(F& r, F& g, F& b, S s, const color_rule&) {
  pull_toward_color(r, g, b, s, 0.4, 0.2, 0.0);
}
template <class F, class S = F>
inline void effect_purple(F& r, F& g, F& b, S s, const color_rule&) {
  pull_toward_color(r, g, b, s, 0.5, 0.0, 1.0);
}
template <class F, class S = F>
inline void effect_pink(F& r, F& g, F& b, S s, const color_rule&) {
  pull_toward_color(r, g, b, s, 1.0, 0.4, 1.0);
}

COLORPHRASE_ISA_SCOPE_END
}  // namespace colorphrase
