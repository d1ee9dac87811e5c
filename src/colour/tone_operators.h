// Effect operators that see a colour as its lightness, the channel mean, and its colourfulness,
// the channels' distances from that mean, and change the two apart: a tone curve of the clamped
// mean and a scale factor on the distances.
//
// Rounding is pinned: a step that touches a double constant runs in double on the widened
// floats and is rounded to float once, where the step stores its result; steps between floats
// alone stay in float.
#pragma once

#include "colour/class_weights.h"
#include "rules/color_rule.h"
#include "rules/fold_into_gamut.h"

namespace colorphrase {

// Tone curves of the clamped mean L, each evaluated in double and rounded once.

// L + w L (1 - L): keeps 0 and 1, raises the middle by w/4 for w > 0.
inline float lift_curve(float L, float w) {
  const float wL = w * L;
  return static_cast<float>(static_cast<double>(L) *
                            ((1.0 + static_cast<double>(w)) - static_cast<double>(wL)));
}

// A straight line: at s = 1 it maps 0..1 onto gamma..gamma + 1 - beta.
inline float fade_curve(float L, float s, double beta, double gamma) {
  const double sd = static_cast<double>(s);
  return static_cast<float>(static_cast<double>(L) * (1.0 - beta * sd) + gamma * sd);
}

// (1 - a) L + a smoothstep(L): keeps 0, 0.5 and 1; a > 0 steepens the middle.
inline float contrast_curve(float L, float a) {
  const float a3 = a * 3.0f;
  const double Ld = static_cast<double>(L);
  double u = -2.0 * static_cast<double>(a);
  u = u * Ld + static_cast<double>(a3);
  u = u * Ld + (1.0 - static_cast<double>(a));
  return static_cast<float>(u * Ld);
}

// Scales the distances from the channel mean by k; the mean stays.
inline void spread_about_mean(float& r, float& g, float& b, float k) {
  const float m = channel_mean(r, g, b);
  r = (r - m) * k + m;
  g = (g - m) * k + m;
  b = (b - m) * k + m;
}

// Scales the distances from the mean by k and replaces the mean by curve(clamped mean). Only
// the clamped mean reaches the curve, so a colour beyond black or white keeps its distances.
template <typename Curve>
inline void tone_and_spread(float& r, float& g, float& b, float k, Curve curve) {
  const float m = channel_mean(r, g, b);
  const float U = curve(clamp_unit(m));
  r = k * (r - m) + U;
  g = k * (g - m) + U;
  b = k * (b - m) + U;
}

// Spread factors are formed in double from the strength and rounded once.
inline float spread_factor(double one_plus) { return static_cast<float>(one_plus); }

inline void effect_colorful(float& r, float& g, float& b, float s, const color_rule&) {
  spread_about_mean(r, g, b, spread_factor(1.0 + static_cast<double>(s)));
}

inline void effect_vibrant(float& r, float& g, float& b, float s, const color_rule&) {
  tone_and_spread(r, g, b, spread_factor(1.0 + static_cast<double>(s)),
                  [s](float L) { return lift_curve(L, s); });
}

inline void effect_dull(float& r, float& g, float& b, float s, const color_rule& rule) {
  effect_vibrant(r, g, b, -s, rule);
}

inline void effect_bright(float& r, float& g, float& b, float s, const color_rule&) {
  tone_and_spread(r, g, b, 1.0f, [s](float L) { return lift_curve(L, s); });
}

inline void effect_strong(float& r, float& g, float& b, float s, const color_rule&) {
  tone_and_spread(r, g, b, spread_factor(1.0 + 0.24 * static_cast<double>(s)),
                  [s](float L) { return lift_curve(L, -s); });
}

inline void effect_cloudy(float& r, float& g, float& b, float s, const color_rule&) {
  const float v = static_cast<float>(0.6 * static_cast<double>(s));
  tone_and_spread(r, g, b, spread_factor(1.0 - static_cast<double>(s)),
                  [v](float L) { return lift_curve(L, -v); });
}

// The fades squeeze the lightness into a band: at s = 1, 0.65..0.85, 0.5..0.7 and 0.3..0.7.
inline void effect_foggy(float& r, float& g, float& b, float s, const color_rule&) {
  tone_and_spread(r, g, b, spread_factor(1.0 - 0.92 * static_cast<double>(s)),
                  [s](float L) { return fade_curve(L, s, 0.8, 0.65); });
}

inline void effect_hazy(float& r, float& g, float& b, float s, const color_rule&) {
  tone_and_spread(r, g, b, spread_factor(1.0 - 0.8 * static_cast<double>(s)),
                  [s](float L) { return fade_curve(L, s, 0.8, 0.5); });
}

inline void effect_sedate(float& r, float& g, float& b, float s, const color_rule&) {
  tone_and_spread(r, g, b, spread_factor(1.0 - 0.6 * static_cast<double>(s)),
                  [s](float L) { return fade_curve(L, s, 0.6, 0.3); });
}

inline void effect_contrasty(float& r, float& g, float& b, float s, const color_rule&) {
  tone_and_spread(r, g, b, spread_factor(1.0 - 0.02 * static_cast<double>(s)),
                  [s](float L) { return contrast_curve(L, s); });
}

// Lifts the mid-tones and tints toward yellow, or toward cyan as far as the colour looks like
// sky; the tint sums to zero, so it leaves the mean alone.
inline void effect_sunny(float& r, float& g, float& b, float s, const color_rule& rule) {
  float q = 0.0f;
  weigh_sky_blue_colors(r, g, b, q, rule);
  const double qd = static_cast<double>(q);
  const double sd = static_cast<double>(s);
  const double tint_r = (qd * -0.06 + 0.02) * sd;
  const double tint_g = 0.02 * sd;
  const double tint_b = (qd * 0.06 - 0.04) * sd;

  const float k = spread_factor(1.0 + 0.04 * sd);
  const float m = channel_mean(r, g, b);
  const float w = static_cast<float>(0.7 * sd);
  const float U = lift_curve(clamp_unit(m), w);
  auto tinted = [m](double tint, float c) {
    return static_cast<float>(tint + static_cast<double>(c - m));
  };
  r = k * tinted(tint_r, r) + U;
  g = k * tinted(tint_g, g) + U;
  b = k * tinted(tint_b, b) + U;
}

// Contrast curve first, spread about the new mean second. The contrast parameter and the
// strength's share of the spread factor are each rounded to float before use.
inline void contrast_then_spread(float& r, float& g, float& b, float a, double k2) {
  tone_and_spread(r, g, b, 1.0f, [a](float L) { return contrast_curve(L, a); });
  spread_about_mean(r, g, b, spread_factor(k2));
}

inline void effect_zippy(float& r, float& g, float& b, float s, const color_rule&) {
  const double sd = static_cast<double>(s);
  const float share = static_cast<float>(0.3 * sd);
  contrast_then_spread(r, g, b, static_cast<float>(0.2 * sd), 1.0 + static_cast<double>(share));
}

inline void effect_flat(float& r, float& g, float& b, float s, const color_rule&) {
  const double sd = static_cast<double>(s);
  const float share = static_cast<float>(0.8 * sd);
  contrast_then_spread(r, g, b, static_cast<float>(-0.4 * sd), 1.0 - static_cast<double>(share));
}

// Zippy with a wider spread, folded back into the cube by shrinking alone.
inline void effect_lively(float& r, float& g, float& b, float s, const color_rule&) {
  const double sd = static_cast<double>(s);
  const float share = static_cast<float>(0.7 * sd);
  contrast_then_spread(r, g, b, static_cast<float>(0.2 * sd), 1.0 + static_cast<double>(share));
  fold_into_gamut(r, g, b, 0.0f);
}

}  // namespace colorphrase
