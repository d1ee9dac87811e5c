// SPDX-License-Identifier: Apache-2.0
// Qualifier weight functions: narrow the weight a colour-class function wrote, by ramps on the
// channel sum or the chroma that the rule builder placed in the rule, or replace it by its
// complement. Channels outside the unit cube enter the ramps unchanged.
//
// Written once over the channel type F (see simd/lanes.h): F = float has the
// qualifier_weight_fn shape, F = float_lanes narrows a batch of weights with the same bits in
// every lane. The rule's fields are single-precision scalars that apply to every lane.
#pragma once

#include "colour/rule_record.h"
#include "simd/lanes.h"

namespace colorphrase {
COLORPHRASE_ISA_SCOPE_BEGIN

namespace qualifier_detail {

// Ramp on the channel sum, in single precision. The threshold comes off red alone and each
// channel is scaled separately; this order is what fixes the low bits.
template <class F>
inline F sum_ramp(F r, F g, F b, float threshold, float slope) {
  return ((r - threshold) * slope + g * slope) + b * slope;
}

template <class F>
inline F chroma_of(F r, F g, F b) {
  F high = r;
  F low = r;
  high = select(g > high, g, high);
  low = select(g < low, g, low);
  high = select(b > high, b, high);
  low = select(b < low, b, low);
  return high - low;
}

template <class F>
inline F chroma_ramp(F chroma, float threshold, float slope) {
  return (chroma - threshold) * slope;
}

// Takes the smaller of the weight and the ramp, never going below 0. The two comparisons are
// kept as they are: a NaN ramp leaves the weight alone, and a ramp of -0 is written as -0.
template <class F>
inline void lower_by(F& weight, F ramp) {
  const F zero = splat<F>(0.0f);
  weight = select(weight > ramp, select(ramp < zero, zero, ramp), weight);
}

}  // namespace qualifier_detail

template <class F>
inline void qualify_all(F, F, F, F&, const color_rule&) {}

template <class F>
inline void qualify_lightness(F r, F g, F b, F& weight, const color_rule& rule) {
  using namespace qualifier_detail;
  lower_by(weight, sum_ramp(r, g, b, rule.sum_threshold1, rule.sum_slope1));
}

template <class F>
inline void qualify_lightness_band(F r, F g, F b, F& weight, const color_rule& rule) {
  using namespace qualifier_detail;
  lower_by(weight, sum_ramp(r, g, b, rule.sum_threshold1, rule.sum_slope1));
  lower_by(weight, sum_ramp(r, g, b, rule.sum_threshold2, rule.sum_slope2));
}

template <class F>
inline void qualify_chroma(F r, F g, F b, F& weight, const color_rule& rule) {
  using namespace qualifier_detail;
  lower_by(weight, chroma_ramp(chroma_of(r, g, b), rule.chroma_threshold1, rule.chroma_slope1));
}

template <class F>
inline void qualify_lightness_chroma(F r, F g, F b, F& weight, const color_rule& rule) {
  using namespace qualifier_detail;
  lower_by(weight, sum_ramp(r, g, b, rule.sum_threshold1, rule.sum_slope1));
  lower_by(weight, chroma_ramp(chroma_of(r, g, b), rule.chroma_threshold1, rule.chroma_slope1));
}

template <class F>
inline void qualify_chroma_band(F r, F g, F b, F& weight, const color_rule& rule) {
  using namespace qualifier_detail;
  const F chroma = chroma_of(r, g, b);
  lower_by(weight, chroma_ramp(chroma, rule.chroma_threshold1, rule.chroma_slope1));
  lower_by(weight, chroma_ramp(chroma, rule.chroma_threshold2, rule.chroma_slope2));
}

// Selects the colours outside the class. The subtraction rounded once from double is the
// single-precision one (simd/lanes.h).
template <class F>
inline void qualify_complement(F, F, F, F& weight, const color_rule&) {
  weight = 1.0f - weight;
}

// One row per qualifier word: X(canonical word identifier, weight function template, ramps),
// where the ramps are the count of lightness ramps and their {from, to} fractions of the class's
// lightness range, then the same for chroma (a ramp runs from 0 at `from` to 1 at `to`). Several
// words share a function and differ in their ramps. The rule builder's table, the batch kernels'
// functions and the tests are generated from this list.
#define COLORPHRASE_QUALIFIERS(X)                                                  \
  X(all, qualify_all, 0, {}, 0, {})                                                \
  X(light, qualify_lightness, 1, {{0.4f, 0.6f}}, 0, {})                            \
  X(dark, qualify_lightness, 1, {{0.6f, 0.4f}}, 0, {})                             \
  X(very_dark, qualify_lightness, 1, {{0.4f, 0.2f}}, 0, {})                        \
  X(very_light, qualify_lightness, 1, {{0.55f, 0.75f}}, 0, {})                     \
  X(medium_dark, qualify_lightness_band, 2, {{0.8f, 0.6f}, {0.1f, 0.3f}}, 0, {})   \
  X(medium_light, qualify_lightness_band, 2, {{0.9f, 0.7f}, {0.3f, 0.5f}}, 0, {})  \
  X(medium, qualify_lightness_band, 2, {{0.8f, 0.6f}, {0.2f, 0.4f}}, 0, {})        \
  X(vivid, qualify_chroma, 0, {}, 1, {{0.45f, 0.55f}})                             \
  X(moderate, qualify_chroma_band, 0, {}, 2, {{0.65f, 0.55f}, {0.35f, 0.45f}})     \
  X(pale, qualify_lightness_chroma, 1, {{0.4f, 0.5f}}, 1, {{0.5f, 0.4f}})          \
  X(brilliant, qualify_lightness_chroma, 1, {{0.45f, 0.55f}}, 1, {{0.35f, 0.45f}}) \
  X(strong, qualify_lightness_chroma, 1, {{0.65f, 0.4f}}, 1, {{0.4f, 0.6f}})       \
  X(very_deep, qualify_lightness_chroma, 1, {{0.45f, 0.35f}}, 1, {{0.45f, 0.55f}}) \
  X(very_pale, qualify_lightness_chroma, 1, {{0.6f, 0.7f}}, 1, {{0.4f, 0.3f}})     \
  X(non, qualify_complement, 0, {}, 0, {})

COLORPHRASE_ISA_SCOPE_END
}  // namespace colorphrase
