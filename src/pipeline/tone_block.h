// SPDX-License-Identifier: Apache-2.0
// The tone block: lightness and contrast curves on the mean, a chroma scale with its own
// fold-back, then a curve per channel.
#pragma once

#include "colour/fold_into_gamut.h"
#include "simd/lanes.h"

namespace colorphrase {

struct tone_params {
  float lightness;
  float chroma;
  float contrast;
  float red_curve;
  float green_curve;
  float blue_curve;
};

COLORPHRASE_ISA_SCOPE_BEGIN

// The host orders its settings lightness, contrast, chroma, red, green, blue.
inline tone_params make_tone_params(const float* settings) {
  return tone_params{settings[0], settings[2], settings[1], settings[3], settings[4], settings[5]};
}

template <class F>
inline F apply_channel_curve(F c, float strength) {
  return (c * c - c) * strength + c;
}

template <class F>
inline void apply_tone_block(F& r, F& g, F& b, const tone_params& tone) {
  const F m = channel_mean(r, g, b);
  F dr = r - m, dg = g - m, db = b - m;

  F L = (m - m * m) * tone.lightness + m;
  // The choice of curve depends on the settings alone, so it is a branch for every width.
  const double contrast = tone.contrast;
  if (contrast < -0.001) {
    L = ((6.0f - 4.0f * L) * L - 2.0f) * (tone.contrast * L) + L;
  } else if (contrast > 0.001) {
    L = ((3.0f - 2.0f * L) * L - 1.0f) * (tone.contrast * L) + L;
  }

  float f = static_cast<float>(static_cast<double>(tone.chroma) + 1.0);
  if (f > 1.0f) f = static_cast<float>(static_cast<double>(f) * 1.5);

  dr *= f;
  dg *= f;
  db *= f;
  r = dr + L;
  g = dg + L;
  b = db + L;
  const mask_of<F> outside = outside_unit_cube(r, g, b);
  if (any(outside)) {
    fold_about_centre(dr, dg, db, clamp_unit(L), splat<F>(0.3f));
    r = select(outside, dr, r);
    g = select(outside, dg, g);
    b = select(outside, db, b);
  }

  r = apply_channel_curve(r, tone.red_curve);
  g = apply_channel_curve(g, tone.green_curve);
  b = apply_channel_curve(b, tone.blue_curve);
}

// The one-pixel form; no block leaves the colour alone.
inline void apply_tone_block(float& r, float& g, float& b, const tone_params* tone) {
  if (tone != nullptr) apply_tone_block<float>(r, g, b, *tone);
}

COLORPHRASE_ISA_SCOPE_END
}  // namespace colorphrase
