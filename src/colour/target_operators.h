// Effect operators that move a colour toward or away from a fixed point or along a fixed
// direction: lighter and darker, warmer and cooler, and the thirteen target colours.
//
// Rounding is pinned: a step that touches a double constant runs in double on the widened
// floats and is rounded to float once, where the step stores its result; steps between floats
// alone stay in float.
#pragma once

#include "rules/color_rule.h"
#include "rules/fold_into_gamut.h"

namespace colorphrase {

// Brightening (s > 0) keeps 1 - 0.4 s of each channel's distance to white; darkening (s < 0)
// keeps 1 + 0.5 s of each channel. Zero and NaN strengths leave the colour alone.
inline void effect_light(float& r, float& g, float& b, float s, const color_rule&) {
  if (s > 0.0f) {
    const float a = static_cast<float>(0.4 * static_cast<double>(s));
    const float k = static_cast<float>(1.0 - static_cast<double>(a));
    auto toward_white = [k](float c) {
      return static_cast<float>(1.0 - (1.0 - static_cast<double>(c)) * static_cast<double>(k));
    };
    r = toward_white(r);
    g = toward_white(g);
    b = toward_white(b);
  } else if (s < 0.0f) {
    const float a = static_cast<float>(0.5 * static_cast<double>(s));
    const float k = static_cast<float>(1.0 + static_cast<double>(a));
    r *= k;
    g *= k;
    b *= k;
  }
}

inline void effect_dark(float& r, float& g, float& b, float s, const color_rule& rule) {
  effect_light(r, g, b, -s, rule);
}

// A fixed offset toward red and away from blue, the same on every colour.
inline void effect_warm(float& r, float& g, float& b, float s, const color_rule&) {
  const float a = static_cast<float>(0.7 * static_cast<double>(s));
  r = static_cast<float>(static_cast<double>(r) + 0.1 * static_cast<double>(a));
  g = static_cast<float>(static_cast<double>(g) - 0.03 * static_cast<double>(a));
  b = static_cast<float>(static_cast<double>(b) - 0.07 * static_cast<double>(a));
}

inline void effect_cool(float& r, float& g, float& b, float s, const color_rule& rule) {
  effect_warm(r, g, b, -s, rule);
}

// Shrinks the colour's offset from the target (tr, tg, tb): the part that differs between the
// channels by 1 - s, the part common to all three by 1 - s/2. At s = 1 the colour lands on the
// grey line through the target, half its mean offset away.
inline void pull_toward_color(float& r, float& g, float& b, float s, double tr, double tg,
                              double tb) {
  const float dr = static_cast<float>(static_cast<double>(r) - tr);
  const float dg = static_cast<float>(static_cast<double>(g) - tg);
  const float db = static_cast<float>(static_cast<double>(b) - tb);
  const float k = static_cast<float>(1.0 - static_cast<double>(s));
  const float m = channel_mean(dr, dg, db);
  const float common =
      static_cast<float>((1.0 - 0.5 * static_cast<double>(s)) * static_cast<double>(m));
  r = static_cast<float>(static_cast<double>(k * (dr - m) + common) + tr);
  g = static_cast<float>(static_cast<double>(k * (dg - m) + common) + tg);
  b = static_cast<float>(static_cast<double>(k * (db - m) + common) + tb);
}

// The target colours. Green keeps a touch of blue.
inline void effect_red(float& r, float& g, float& b, float s, const color_rule&) {
  pull_toward_color(r, g, b, s, 1.0, 0.0, 0.0);
}
inline void effect_green(float& r, float& g, float& b, float s, const color_rule&) {
  pull_toward_color(r, g, b, s, 0.0, 1.0, 0.1);
}
inline void effect_blue(float& r, float& g, float& b, float s, const color_rule&) {
  pull_toward_color(r, g, b, s, 0.0, 0.0, 1.0);
}
inline void effect_cyan(float& r, float& g, float& b, float s, const color_rule&) {
  pull_toward_color(r, g, b, s, 0.0, 1.0, 1.0);
}
inline void effect_magenta(float& r, float& g, float& b, float s, const color_rule&) {
  pull_toward_color(r, g, b, s, 1.0, 0.0, 1.0);
}
inline void effect_yellow(float& r, float& g, float& b, float s, const color_rule&) {
  pull_toward_color(r, g, b, s, 1.0, 1.0, 0.0);
}
inline void effect_white(float& r, float& g, float& b, float s, const color_rule&) {
  pull_toward_color(r, g, b, s, 1.0, 1.0, 1.0);
}
inline void effect_black(float& r, float& g, float& b, float s, const color_rule&) {
  pull_toward_color(r, g, b, s, 0.0, 0.0, 0.0);
}
inline void effect_gray(float& r, float& g, float& b, float s, const color_rule&) {
  pull_toward_color(r, g, b, s, 0.5, 0.5, 0.5);
}
inline void effect_orange(float& r, float& g, float& b, float s, const color_rule&) {
  pull_toward_color(r, g, b, s, 1.0, 0.5, 0.0);
}
inline void effect_brown(float& r, float& g, float& b, float s, const color_rule&) {
  pull_toward_color(r, g, b, s, 0.4, 0.2, 0.0);
}
inline void effect_purple(float& r, float& g, float& b, float s, const color_rule&) {
  pull_toward_color(r, g, b, s, 0.5, 0.0, 1.0);
}
inline void effect_pink(float& r, float& g, float& b, float s, const color_rule&) {
  pull_toward_color(r, g, b, s, 1.0, 0.4, 1.0);
}

}  // namespace colorphrase
