// Measures of a colour that several operators share: whether it lies outside the unit cube,
// its channels clamped into [0, 1], and the channel mean.
#pragma once

#include "simd/isa_scope.h"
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

// Mean of three channels: single-precision sum (red plus green, then blue) times 1/3 in double.
template <class F>
inline F channel_mean(F r, F g, F b) {
  return narrow(widen((r + g) + b) * (1.0 / 3.0));
}

COLORPHRASE_ISA_SCOPE_END
}  // namespace colorphrase
