// SPDX-License-Identifier: Apache-2.0
// Bringing a colour that left the unit cube back into it: part of the correction moves the
// colour, the rest shrinks its spread around the clamped centre. With the measures it shares
// with the colour operators and the tone block: outside the cube, clamped, channel mean.
#pragma once

#include "simd/lanes.h"

namespace colorphrase {
COLORPHRASE_ISA_SCOPE_BEGIN

template <class F>
inline mask_of<F> outside_unit_cube(F r, F g, F b) {
  // A NaN channel compares false everywhere and so counts as inside.
  const F zero = splat<F>(0.0f), one = splat<F>(1.0f);
  return either(either(either(r<zero, r> one), either(g<zero, g> one)), either(b<zero, b> one));
}

template <class F>
inline F clamp_unit(F x) {
  return select(x < splat<F>(0.0f), splat<F>(0.0f), select(x > splat<F>(1.0f), splat<F>(1.0f), x));
}

// A third of a single-precision sum: the sum times 1/3 in double, rounded to single. For every
// float that rounding is the single-precision quotient's (the tests check every mantissa and
// the smallest floats), so it is computed as one: a division where the double product takes
// two conversions each way.
template <class F>
inline F third_of(F sum) {
  return sum / splat<F>(3.0f);
}

// Mean of three channels: single-precision sum (red plus green, then blue), a third of it.
template <class F>
inline F channel_mean(F r, F g, F b) {
  return third_of((r + g) + b);
}

// 1 / span: the rule stage's fold divides in double and rounds to single, the tone block's
// divides in single; for every float the two agree (the tests check every mantissa and both
// ends of the range), so both divide in single precision.
template <class F>
inline F reciprocal_of(F span) {
  return splat<F>(1.0f) / span;
}

// Folds the deviations (dr, dg, db) from the clamped centre M so that centre plus deviations
// lies in the cube, with the share k of the correction made by moving; the channels come back
// through the same references.
template <class F>
inline void fold_about_centre(F& dr, F& dg, F& db, F M, F k) {
  using D = double_of<F>;
  const F zero = splat<F>(0.0f), one = splat<F>(1.0f);
  F hi = dr, lo = dr;
  hi = select(dg > hi, dg, hi);
  hi = select(db > hi, db, hi);
  lo = select(dg < lo, dg, lo);
  lo = select(db < lo, db, lo);
  const F span = hi - lo;

  // Too colourful to fit at all: scale the spread to exactly the cube's height.
  const mask_of<F> too_wide = span >= one;
  const F s = reciprocal_of(span);
  dr = select(too_wide, dr * s, dr);
  dg = select(too_wide, dg * s, dg);
  db = select(too_wide, db * s, db);
  F o = select(hi + M > one, narrow(1.0 - widen(hi) - widen(M)), zero);
  o = select(lo + M < zero, -lo - M, o);
  o = select(too_wide, -(s * lo + M), o);

  // The colour would have to move down: move it by the share k, shrink the rest.
  // o < -1e-6 and 1e-6 < o in double, compared in single precision with the same outcome.
  constexpr float below_down = float_at_or_above(-1e-6), above_up = float_at_or_below(1e-6);
  const mask_of<F> down = o < splat<F>(below_down);
  if (any(down)) {
    const F ko = k * o;
    const D room = 1.0 - widen(M);
    const F t = narrow((room - widen(ko)) / (room - widen(o)));
    dr = select(down, dr * t, dr);
    dg = select(down, dg * t, dg);
    db = select(down, db * t, db);
    o = select(down, ko, o);
  }
  // Or up.
  const mask_of<F> up = splat<F>(above_up) < o;
  if (any(up)) {
    const F ko = k * o;
    const F t = (ko + M) / (o + M);
    dr = select(up, dr * t, dr);
    dg = select(up, dg * t, dg);
    db = select(up, db * t, db);
    o = select(up, ko, o);
  }
  const F base = o + M;
  dr += base;
  dg += base;
  db += base;
}

template <class F>
inline void fold_into_gamut(F& r, F& g, F& b, F factor) {
  const mask_of<F> outside = outside_unit_cube(r, g, b);
  if (!any(outside)) return;
  const F m = channel_mean(r, g, b);
  F dr = r - m, dg = g - m, db = b - m;
  fold_about_centre(dr, dg, db, clamp_unit(m), factor);
  r = select(outside, dr, r);
  g = select(outside, dg, g);
  b = select(outside, db, b);
}

// The one-pixel form, with the factor in single precision.
inline void fold_into_gamut(float& r, float& g, float& b, float factor) {
  fold_into_gamut<float>(r, g, b, factor);
}

COLORPHRASE_ISA_SCOPE_END
}  // namespace colorphrase
