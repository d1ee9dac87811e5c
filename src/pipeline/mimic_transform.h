// SPDX-License-Identifier: Apache-2.0
// The mimic transform: a curve on each channel, then the six saturated corners of the cube are
// carried to six given colours, interpolating linearly inside six tetrahedra around the grey axis.
#pragma once

#include "simd/lanes.h"

namespace colorphrase {

// The host's 19-float block, read in place.
struct mimic_params {
  float curve;
  float red_image[3];
  float green_image[3];
  float blue_image[3];
  float cyan_image[3];
  float magenta_image[3];
  float yellow_image[3];
};
static_assert(sizeof(mimic_params) == 19 * sizeof(float));

COLORPHRASE_ISA_SCOPE_BEGIN

template <class F>
inline F apply_mimic_curve(F x, float curve) {
  const F bend = curve * x;
  const double_of<F> lift = splat_wide<double_of<F>>(static_cast<double>(curve) + 1.0);
  return narrow((lift - widen(bend)) * widen(x));
}

template <class F>
inline void apply_mimic_transform(const mimic_params& block, F& r, F& g, F& b) {
  const F R = apply_mimic_curve(r, block.curve);
  const F G = apply_mimic_curve(g, block.curve);
  const F B = apply_mimic_curve(b, block.curve);

  // The six tetrahedra, told apart by the same three tests for every width. Each names a top, a
  // middle and a bottom channel:
  //   case    1  2  3  4  5  6
  //   top     R  R  B  G  G  B
  //   middle  G  B  R  R  B  G
  //   bottom  B  G  G  B  R  R
  // Blue is on top exactly when it beats both others; otherwise the first test picks red or
  // green. The picks are nested selects on the tests themselves (verified for all eight
  // outcomes of the tests, even those no ordered triple gives, such as NaN channels), which
  // compile to one blend each instead of combining masks.
  const mask_of<F> r_ge_g = R >= G, g_ge_b = G >= B, r_ge_b = R >= B;
  const mask_of<F> blue_below_top = either(g_ge_b, r_ge_b);
  auto by_top = [&](F red, F green, F blue) {
    return select(blue_below_top, select(r_ge_g, red, green), blue);
  };
  auto by_middle = [&](F red, F green, F blue) {
    return select(r_ge_g, select(g_ge_b, green, select(r_ge_b, blue, red)),
                  select(r_ge_b, red, select(g_ge_b, blue, green)));
  };
  auto by_bottom = [&](F red, F green, F blue) {
    return select(r_ge_g, select(g_ge_b, blue, green), select(r_ge_b, blue, red));
  };
  // The base is the bottom channel, the weights are top minus middle and middle minus bottom,
  // and the images are the top's primary and the secondary of top and middle (which the bottom
  // channel names).
  const F top = by_top(R, G, B), middle = by_middle(R, G, B), base = by_bottom(R, G, B);
  const F w1 = top - middle, w2 = middle - base;
  auto image = [&](int c) {
    const F i1 = by_top(splat<F>(block.red_image[c]), splat<F>(block.green_image[c]),
                        splat<F>(block.blue_image[c]));
    const F i2 = by_bottom(splat<F>(block.cyan_image[c]), splat<F>(block.magenta_image[c]),
                           splat<F>(block.yellow_image[c]));
    return (w1 * i1 + w2 * i2) + base;
  };
  r = image(0);
  g = image(1);
  b = image(2);
}

COLORPHRASE_ISA_SCOPE_END
}  // namespace colorphrase
