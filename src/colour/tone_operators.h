// SPDX-License-Identifier: Apache-2.0
// Effect operators that see a colour as its lightness, the channel mean, and its colourfulness,
// the channels' distances from that mean, and change the two apart: a tone curve of the clamped
// mean and a scale factor on the distances.
//
// Rounding is pinned: a step that touches a double constant runs in double on the widened
// floats and is rounded to float once, where the step stores its result; steps between floats
// alone stay in float.
//
// Written once over the channel type F (see simd/lanes.h) and the strength's type S, as the
// target operators are (target_operators.h): with S = float for F = float_lanes, the steps on
// the strength alone are made once for the batch.
#pragma once

#include "colour/class_weights.h"
#include "colour/fold_into_gamut.h"
#include "colour/rule_record.h"
#include "simd/lanes.h"

namespace colorphrase {
COLORPHRASE_ISA_SCOPE_BEGIN

// Tone curves of the clamped mean L, each evaluated in double and rounded once.

// L + w L (1 - L): keeps 0 and 1, raises the middle by w/4 for w > 0.
template <class F, class S>
inline F lift_curve(F L, S w) {
  const F wL = w * L;
  return narrow(widen(L) * (wide_like<F>(1.0 + widen(w)) - widen(wL)));
}

// A straight line: at s = 1 it maps 0..1 onto gamma..gamma + 1 - beta.
template <class F, class S>
inline F fade_curve(F L, S s, double beta, double gamma) {
  const auto sd = widen(s);
  return narrow(widen(L) * wide_like<F>(1.0 - beta * sd) + wide_like<F>(gamma * sd));
}

// (1 - a) L + a smoothstep(L): keeps 0, 0.5 and 1; a > 0 steepens the middle.
template <class F, class S>
inline F contrast_curve(F L, S a) {
  using D = double_of<F>;
  const S a3 = a * 3.0f;
  const D Ld = widen(L);
  D u = wide_like<F>(-2.0 * widen(a)) * Ld;
  u = u + wide_like<F>(widen(a3));
  u = u * Ld + wide_like<F>(1.0 - widen(a));
  return narrow(u * Ld);
}

// Scales the distances from the channel mean by k; the mean stays.
template <class F, class K>
inline void spread_about_mean(F& r, F& g, F& b, K k) {
  const F m = channel_mean(r, g, b);
  r = (r - m) * k + m;
  g = (g - m) * k + m;
  b = (b - m) * k + m;
}

// Scales the distances from the mean by k and replaces the mean by curve(clamped mean). Only
// the clamped mean reaches the curve, so a colour beyond black or white keeps its distances.
template <class F, class K, typename Curve>
inline void tone_and_spread(F& r, F& g, F& b, K k, Curve curve) {
  const F m = channel_mean(r, g, b);
  const F U = curve(clamp_unit(m));
  r = k * (r - m) + U;
  g = k * (g - m) + U;
  b = k * (b - m) + U;
}

// Spread factors are formed in double from the strength and rounded once; 1 plus or minus a
// float is a single-precision step (simd/lanes.h).
template <class D>
inline auto spread_factor(D one_plus) {
  return narrow(one_plus);
}

template <class F, class S = F>
inline void effect_colorful(F& r, F& g, F& b, S s, const color_rule&) {
  spread_about_mean(r, g, b, 1.0f + s);
}

template <class F, class S = F>
inline void effect_vibrant(F& r, F& g, F& b, S s, const color_rule&) {
  tone_and_spread(r, g, b, 1.0f + s, [s](F L) { return lift_curve(L, s); });
}

template <class F, class S = F>
inline void effect_dull(F& r, F& g, F& b, S s, const color_rule& rule) {
  effect_vibrant(r, g, b, -s, rule);
}

template <class F, class S = F>
inline void effect_bright(F& r, F& g, F& b, S s, const color_rule&) {
  tone_and_spread(r, g, b, splat<F>(1.0f), [s](F L) { return lift_curve(L, s); });
}

template <class F, class S = F>
inline void effect_strong(F& r, F& g, F& b, S s, const color_rule&) {
  tone_and_spread(r, g, b, spread_factor(1.0 + 0.24 * widen(s)),
                  [s](F L) { return lift_curve(L, -s); });
}

template <class F, class S = F>
inline void effect_cloudy(F& r, F& g, F& b, S s, const color_rule&) {
  const S v = narrow(0.6 * widen(s));
  tone_and_spread(r, g, b, 1.0f - s, [v](F L) { return lift_curve(L, -v); });
}

// The fades squeeze the lightness into a band: at s = 1, 0.65..0.85, 0.5..0.7 and 0.3..0.7.
template <class F, class S = F>
inline void effect_foggy(F& r, F& g, F& b, S s, const color_rule&) {
  tone_and_spread(r, g, b, spread_factor(1.0 - 0.92 * widen(s)),
                  [s](F L) { return fade_curve(L, s, 0.8, 0.65); });
}

template <class F, class S = F>
inline void effect_hazy(F& r, F& g, F& b, S s, const color_rule&) {
  tone_and_spread(r, g, b, spread_factor(1.0 - 0.8 * widen(s)),
                  [s](F L) { return fade_curve(L, s, 0.8, 0.5); });
}

template <class F, class S = F>
inline void effect_sedate(F& r, F& g, F& b, S s, const color_rule&) {
  tone_and_spread(r, g, b, spread_factor(1.0 - 0.6 * widen(s)),
                  [s](F L) { return fade_curve(L, s, 0.6, 0.3); });
}

template <class F, class S = F>
inline void effect_contrasty(F& r, F& g, F& b, S s, const color_rule&) {
  tone_and_spread(r, g, b, spread_factor(1.0 - 0.02 * widen(s)),
                  [s](F L) { return contrast_curve(L, s); });
}

// Lifts the mid-tones and tints toward yellow, or toward cyan as far as the colour looks like
// sky; the tint sums to zero, so it leaves the mean alone.
template <class F, class S = F>
inline void effect_sunny(F& r, F& g, F& b, S s, const color_rule& rule) {
  F q = splat<F>(0.0f);
  weigh_sky_blue_colors(r, g, b, q, rule);
  const auto qd = widen(q);
  const auto sd = widen(s);
  const auto tint_r = (qd * -0.06 + 0.02) * wide_like<F>(sd);
  const auto tint_g = wide_like<F>(0.02 * sd);
  const auto tint_b = (qd * 0.06 - 0.04) * wide_like<F>(sd);

  const S k = spread_factor(1.0 + 0.04 * sd);
  const F m = channel_mean(r, g, b);
  const S w = narrow(0.7 * sd);
  const F U = lift_curve(clamp_unit(m), w);
  auto tinted = [m](auto tint, F c) { return narrow(tint + widen(c - m)); };
  r = k * tinted(tint_r, r) + U;
  g = k * tinted(tint_g, g) + U;
  b = k * tinted(tint_b, b) + U;
}

// Contrast curve first, spread about the new mean second by the factor k. The contrast
// parameter and the strength's share of the spread factor are each rounded to float before use.
template <class F, class S>
inline void contrast_then_spread(F& r, F& g, F& b, S a, S k) {
  tone_and_spread(r, g, b, splat<F>(1.0f), [a](F L) { return contrast_curve(L, a); });
  spread_about_mean(r, g, b, k);
}

template <class F, class S = F>
inline void effect_zippy(F& r, F& g, F& b, S s, const color_rule&) {
  const auto sd = widen(s);
  const S share = narrow(0.3 * sd);
  contrast_then_spread(r, g, b, narrow(0.2 * sd), 1.0f + share);
}

template <class F, class S = F>
inline void effect_flat(F& r, F& g, F& b, S s, const color_rule&) {
  const auto sd = widen(s);
  const S share = narrow(0.8 * sd);
  contrast_then_spread(r, g, b, narrow(-0.4 * sd), 1.0f - share);
}

// Zippy with a wider spread, folded back into the cube by shrinking alone.
template <class F, class S = F>
inline void effect_lively(F& r, F& g, F& b, S s, const color_rule&) {
  const auto sd = widen(s);
  const S share = narrow(0.7 * sd);
  contrast_then_spread(r, g, b, narrow(0.2 * sd), 1.0f + share);
  fold_into_gamut(r, g, b, splat<F>(0.0f));
}

COLORPHRASE_ISA_SCOPE_END
}  // namespace colorphrase
