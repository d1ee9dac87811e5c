// Bringing a colour that left the unit cube back into it: part of the correction moves the
// colour, the rest shrinks its spread around the clamped centre.
#pragma once

namespace colorphrase {

inline bool inside_unit_cube(float r, float g, float b) {
  // A NaN channel compares false everywhere and so counts as inside.
  return !(r < 0.0f || r > 1.0f || g < 0.0f || g > 1.0f || b < 0.0f || b > 1.0f);
}

inline float clamp_unit(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// The rule stage divides 1 / span in double precision, the tone block in single precision.
inline float reciprocal_in_double(float span) {
  return static_cast<float>(1.0 / static_cast<double>(span));
}
inline float reciprocal_in_single(float span) { return 1.0f / span; }

// Folds the deviations (dr, dg, db) from the clamped centre M so that centre plus deviations
// lies in the cube, with the share k of the correction made by moving. Returns the channels
// through the same references.
template <float (*reciprocal)(float)>
inline void fold_about_centre(float& dr, float& dg, float& db, float M, float k) {
  float hi = dr, lo = dr;
  if (dg > hi) hi = dg;
  if (db > hi) hi = db;
  if (dg < lo) lo = dg;
  if (db < lo) lo = db;
  const float span = hi - lo;

  float o = 0.0f;
  if (span >= 1.0f) {
    // Too colourful to fit at all: scale the spread to exactly the cube's height.
    const float s = reciprocal(span);
    dr *= s;
    dg *= s;
    db *= s;
    o = -(s * lo + M);
  } else {
    if (hi + M > 1.0f)
      o = static_cast<float>(1.0 - static_cast<double>(hi) - static_cast<double>(M));
    if (lo + M < 0.0f) o = -lo - M;
  }

  if (static_cast<double>(o) < -1e-6) {
    const float ko = k * o;
    const double room = 1.0 - static_cast<double>(M);
    const float t =
        static_cast<float>((room - static_cast<double>(ko)) / (room - static_cast<double>(o)));
    dr *= t;
    dg *= t;
    db *= t;
    o = ko;
  }
  if (static_cast<double>(o) > 1e-6) {
    const float ko = k * o;
    const float t = (ko + M) / (o + M);
    dr *= t;
    dg *= t;
    db *= t;
    o = ko;
  }
  const float base = o + M;
  dr += base;
  dg += base;
  db += base;
}

// Mean of three channels: single-precision sum (red plus green, then blue) times 1/3 in double.
inline float channel_mean(float r, float g, float b) {
  return static_cast<float>(static_cast<double>((r + g) + b) * (1.0 / 3.0));
}

inline void fold_into_gamut(float& r, float& g, float& b, float factor) {
  if (inside_unit_cube(r, g, b)) return;
  const float m = channel_mean(r, g, b);
  const float M = clamp_unit(m);
  r -= m;
  g -= m;
  b -= m;
  fold_about_centre<reciprocal_in_double>(r, g, b, M, factor);
}

}  // namespace colorphrase
