// Qualifier weight functions: narrow the weight a colour-class function wrote, by ramps on the
// channel sum or the chroma that the rule builder placed in the rule, or replace it by its
// complement. Channels outside the unit cube enter the ramps unchanged.
#pragma once

#include "rules/color_rule.h"

namespace colorphrase {

namespace qualifier_detail {

// Ramp on the channel sum, in single precision. The threshold comes off red alone and each
// channel is scaled separately; this order is what fixes the low bits.
inline float sum_ramp(float r, float g, float b, float threshold, float slope) {
  return ((r - threshold) * slope + g * slope) + b * slope;
}

inline float chroma_of(float r, float g, float b) {
  float high = r;
  float low = r;
  if (g > high) high = g;
  if (g < low) low = g;
  if (b > high) high = b;
  if (b < low) low = b;
  return high - low;
}

inline float chroma_ramp(float chroma, float threshold, float slope) {
  return (chroma - threshold) * slope;
}

// Takes the smaller of the weight and the ramp, never going below 0.
inline void lower_by(float& weight, float ramp) {
  if (weight > ramp) weight = ramp < 0.0f ? 0.0f : ramp;
}

}  // namespace qualifier_detail

inline void qualify_all(float, float, float, float&, const color_rule&) {}

inline void qualify_lightness(float r, float g, float b, float& weight, const color_rule& rule) {
  using namespace qualifier_detail;
  lower_by(weight, sum_ramp(r, g, b, rule.sum_threshold1, rule.sum_slope1));
}

inline void qualify_lightness_band(float r, float g, float b, float& weight,
                                   const color_rule& rule) {
  using namespace qualifier_detail;
  lower_by(weight, sum_ramp(r, g, b, rule.sum_threshold1, rule.sum_slope1));
  lower_by(weight, sum_ramp(r, g, b, rule.sum_threshold2, rule.sum_slope2));
}

inline void qualify_chroma(float r, float g, float b, float& weight, const color_rule& rule) {
  using namespace qualifier_detail;
  lower_by(weight, chroma_ramp(chroma_of(r, g, b), rule.chroma_threshold1, rule.chroma_slope1));
}

inline void qualify_lightness_chroma(float r, float g, float b, float& weight,
                                     const color_rule& rule) {
  using namespace qualifier_detail;
  lower_by(weight, sum_ramp(r, g, b, rule.sum_threshold1, rule.sum_slope1));
  lower_by(weight, chroma_ramp(chroma_of(r, g, b), rule.chroma_threshold1, rule.chroma_slope1));
}

inline void qualify_chroma_band(float r, float g, float b, float& weight, const color_rule& rule) {
  using namespace qualifier_detail;
  const float chroma = chroma_of(r, g, b);
  lower_by(weight, chroma_ramp(chroma, rule.chroma_threshold1, rule.chroma_slope1));
  lower_by(weight, chroma_ramp(chroma, rule.chroma_threshold2, rule.chroma_slope2));
}

// Selects the colours outside the class. The subtraction is done in double and rounded once.
inline void qualify_complement(float, float, float, float& weight, const color_rule&) {
  weight = static_cast<float>(1.0 - static_cast<double>(weight));
}

}  // namespace colorphrase
