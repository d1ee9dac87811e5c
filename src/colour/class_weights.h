// SPDX-License-Identifier: Apache-2.0
// Colour-class weight functions: how much a colour belongs to a class, in [0, 1].
//
// Each class is the region where a few linear forms in the channels are all positive; the
// weight is max(0, min(1, f1, ..., fn)). Every form is evaluated in double precision, in the
// written term order, and only then rounded to single precision, so the weights are reproducible
// bit for bit. Any finite channels are accepted: colours may lie outside the unit cube between
// fold-backs.
//
// Written once over the channel type F (see simd/lanes.h): F = float has the class_weight_fn
// shape, F = float_lanes weighs a batch of pixels with the same bits in every lane.
#pragma once

#include "colour/rule_record.h"
#include "simd/lanes.h"

namespace colorphrase {
COLORPHRASE_ISA_SCOPE_BEGIN

namespace class_weight_detail {

// Lowers the running minimum m to the form. The minimum stays in double and is rounded to
// single precision once, by floored_weight: rounding is monotonic, so the rounded minimum is
// the minimum of the rounded forms, the value a form-by-form rounding gives. A NaN form
// compares false and leaves m alone either way.
template <class D>
inline void lower_to_form(D form, D& m) {
  m = min_or_second(form, m);
}

// The weight for the final minimum: +0 once m has reached 0 (-0 included), else m rounded.
// Every form is computed rather than stopping at the first m <= 0: later forms can only lower m
// further, so the weight is the same and a batch needs no branch. A zero is written as +0
// whatever its sign, which is the one place where the forms' order could otherwise show.
template <class D>
inline auto floored_weight(D m) {
  using F = decltype(narrow(m));
  const F rounded = narrow(m);
  const F zero = splat<F>(0.0f);
  return select(rounded <= zero, zero, rounded);
}

}  // namespace class_weight_detail

// The forms below are kept term for term in this order: floating-point sums are not
// associative, so regrouping or merging terms would change the low bits.

template <class F>
inline void weigh_colors(F, F, F, F& weight, const color_rule&) {
  weight = splat<F>(1.0f);
}

template <class F>
inline void weigh_red_colors(F r, F g, F b, F& weight, const color_rule&) {
  using namespace class_weight_detail;
  const double_of<F> x = widen(r), y = widen(g), z = widen(b);
  double_of<F> m = splat_wide<double_of<F>>(1.0);
  lower_to_form(-5.42919 * (y - 0.07169) + 3.05392 * x + 2.37527 * z, m);
  lower_to_form(4.71405 * (x + 0.01213) - 4.71405 * z, m);
  weight = floored_weight(m);
}

template <class F>
inline void weigh_green_colors(F r, F g, F b, F& weight, const color_rule&) {
  using namespace class_weight_detail;
  const double_of<F> x = widen(r), y = widen(g), z = widen(b);
  double_of<F> m = splat_wide<double_of<F>>(1.0);
  lower_to_form(-6.30178 * (x - 0.25869) + 4.41125 * y, m);
  lower_to_form(2.94174 * y + 0.98058 * x - 3.92232 * (z - 0.10495), m);
  lower_to_form(8.16497 * (y - 0.02753) - 4.08248 * x - 4.08248 * z, m);
  weight = floored_weight(m);
}

template <class F>
inline void weigh_blue_colors(F r, F g, F b, F& weight, const color_rule&) {
  using namespace class_weight_detail;
  const double_of<F> x = widen(r), y = widen(g), z = widen(b);
  double_of<F> m = splat_wide<double_of<F>>(1.0);
  lower_to_form(-4 * y - x + 5 * z, m);
  lower_to_form(-5 * x + y + 4 * z, m);
  weight = floored_weight(m);
}

template <class F>
inline void weigh_cyan_colors(F r, F g, F b, F& weight, const color_rule&) {
  using namespace class_weight_detail;
  const double_of<F> x = widen(r), y = widen(g), z = widen(b);
  double_of<F> m = splat_wide<double_of<F>>(1.0);
  lower_to_form(-2.5 * y - 2.5 * x + 5 * z, m);
  lower_to_form(5 * y - 5 * x, m);
  weight = floored_weight(m);
}

template <class F>
inline void weigh_magenta_colors(F r, F g, F b, F& weight, const color_rule&) {
  using namespace class_weight_detail;
  const double_of<F> x = widen(r), y = widen(g), z = widen(b);
  double_of<F> m = splat_wide<double_of<F>>(1.0);
  lower_to_form(-4 * y - x + 5 * z, m);
  lower_to_form(-3 * y + 5 * x - 2 * z, m);
  weight = floored_weight(m);
}

template <class F>
inline void weigh_yellow_colors(F r, F g, F b, F& weight, const color_rule&) {
  using namespace class_weight_detail;
  const double_of<F> x = widen(r), y = widen(g), z = widen(b);
  double_of<F> m = splat_wide<double_of<F>>(1.0);
  lower_to_form(4.10365 * (y + 0.14369) - 2.46219 * x - 1.44835 * z, m);
  lower_to_form(7.5272 * (x + 0.09952) - 6.52357 * y - 0.88555 * z, m);
  lower_to_form(41.55053 * x + 41.55053 * y - 80.91419 * (z + 0.03899), m);
  weight = floored_weight(m);
}

// Rises as every channel goes from 0.7 to 0.9.
template <class F>
inline void weigh_white_colors(F r, F g, F b, F& weight, const color_rule&) {
  using namespace class_weight_detail;
  const double_of<F> x = widen(r), y = widen(g), z = widen(b);
  double_of<F> m = splat_wide<double_of<F>>(1.0);
  lower_to_form(5 * (x - 0.7), m);
  lower_to_form(5 * (y - 0.7), m);
  lower_to_form(5 * (z - 0.7), m);
  weight = floored_weight(m);
}

// Rises as every channel goes from 0.5 down to 0.3.
template <class F>
inline void weigh_black_colors(F r, F g, F b, F& weight, const color_rule&) {
  using namespace class_weight_detail;
  const double_of<F> x = widen(r), y = widen(g), z = widen(b);
  double_of<F> m = splat_wide<double_of<F>>(1.0);
  lower_to_form(-5 * (x - 0.5), m);
  lower_to_form(-5 * (y - 0.5), m);
  lower_to_form(-5 * (z - 0.5), m);
  weight = floored_weight(m);
}

// Two forms bound the channel sum; the other twelve, two per ordered pair of channels, keep
// each channel close to the others.
template <class F>
inline void weigh_gray_colors(F r, F g, F b, F& weight, const color_rule&) {
  using namespace class_weight_detail;
  const double_of<F> x = widen(r), y = widen(g), z = widen(b);
  double_of<F> m = splat_wide<double_of<F>>(1.0);
  lower_to_form(5.7735 * (x - 0.57679) + 5.7735 * y + 5.7735 * z, m);
  lower_to_form(-5.7735 * (x - 2.42321) - 5.7735 * y - 5.7735 * z, m);
  lower_to_form(-12.94875 * x + 15.20072 * (y + 0.01023) + 1.12597 * z, m);
  lower_to_form(12.94877 * y - 15.20071 * (x - 0.23245) - 1.12599 * z, m);
  lower_to_form(1.12597 * y - 12.94875 * x + 15.20072 * (z + 0.01023), m);
  lower_to_form(-1.12599 * y - 15.20071 * (x - 0.23245) + 12.94877 * z, m);
  lower_to_form(1.12597 * x - 12.94875 * y + 15.20072 * (z + 0.01023), m);
  lower_to_form(-1.12599 * x - 15.20071 * (y - 0.23245) + 12.94877 * z, m);
  lower_to_form(15.20072 * (x + 0.01023) - 12.94875 * y + 1.12597 * z, m);
  lower_to_form(12.94877 * x - 15.20071 * (y - 0.23245) - 1.12599 * z, m);
  lower_to_form(15.20072 * (x + 0.01023) + 1.12597 * y - 12.94875 * z, m);
  lower_to_form(12.94877 * x - 1.12599 * y - 15.20071 * (z - 0.23245), m);
  lower_to_form(1.12597 * x + 15.20072 * (y + 0.01023) - 12.94875 * z, m);
  lower_to_form(-1.12599 * x + 12.94877 * y - 15.20071 * (z - 0.23245), m);
  weight = floored_weight(m);
}

template <class F>
inline void weigh_skintone_colors(F r, F g, F b, F& weight, const color_rule&) {
  using namespace class_weight_detail;
  const double_of<F> x = widen(r), y = widen(g), z = widen(b);
  double_of<F> m = splat_wide<double_of<F>>(1.0);
  lower_to_form(7.07107 * (y + 0.14142) - 7.07107 * z, m);
  lower_to_form(-7.84465 * (y + 0.02252) + 5.88348 * x + 1.96116 * z, m);
  lower_to_form(-7.81404 * (x - 0.62797) + 2.79073 * y + 5.58146 * z, m);
  weight = floored_weight(m);
}

template <class F>
inline void weigh_yellow_green_colors(F r, F g, F b, F& weight, const color_rule&) {
  using namespace class_weight_detail;
  const double_of<F> x = widen(r), y = widen(g), z = widen(b);
  double_of<F> m = splat_wide<double_of<F>>(1.0);
  lower_to_form(1.25 * y - 1.25 * x, m);
  lower_to_form(4 * x + y - 5 * z, m);
  weight = floored_weight(m);
}

template <class F>
inline void weigh_orange_colors(F r, F g, F b, F& weight, const color_rule&) {
  using namespace class_weight_detail;
  const double_of<F> x = widen(r), y = widen(g), z = widen(b);
  double_of<F> m = splat_wide<double_of<F>>(1.0);
  lower_to_form(5 * x - 5 * y, m);
  lower_to_form(-5 * z + 5 * y, m);
  weight = floored_weight(m);
}

template <class F>
inline void weigh_purple_colors(F r, F g, F b, F& weight, const color_rule&) {
  using namespace class_weight_detail;
  const double_of<F> x = widen(r), y = widen(g), z = widen(b);
  double_of<F> m = splat_wide<double_of<F>>(1.0);
  lower_to_form(-y - 4 * x + 5 * z, m);
  lower_to_form(-5 * y + 5 * x, m);
  weight = floored_weight(m);
}

template <class F>
inline void weigh_pink_colors(F r, F g, F b, F& weight, const color_rule&) {
  using namespace class_weight_detail;
  const double_of<F> x = widen(r), y = widen(g), z = widen(b);
  double_of<F> m = splat_wide<double_of<F>>(1.0);
  lower_to_form(-6.46997 * y - 1.07833 * x + 7.54829 * (z + 0.02534), m);
  lower_to_form(3.23498 * x + 0.53916 * y - 3.77415 * (z - 0.15782), m);
  lower_to_form(70.71068 * (x - 0.08586) - 70.71068 * y, m);
  weight = floored_weight(m);
}

template <class F>
inline void weigh_brown_colors(F r, F g, F b, F& weight, const color_rule&) {
  using namespace class_weight_detail;
  const double_of<F> x = widen(r), y = widen(g), z = widen(b);
  double_of<F> m = splat_wide<double_of<F>>(1.0);
  lower_to_form(7.49269 * (y + 0.05846) - 0.93659 * x - 6.5561 * z, m);
  lower_to_form(-7.49269 * (y - 0.05846) + 6.5561 * x + 0.93659 * z, m);
  lower_to_form(-7.89352 * (x - 0.92669) - 6.13941 * z, m);
  weight = floored_weight(m);
}

template <class F>
inline void weigh_sky_blue_colors(F r, F g, F b, F& weight, const color_rule&) {
  using namespace class_weight_detail;
  const double_of<F> x = widen(r), y = widen(g), z = widen(b);
  double_of<F> m = splat_wide<double_of<F>>(1.0);
  lower_to_form(10 * z - 10 * x, m);
  lower_to_form(-5.83333 * (x - 0.25714) + 5 * y + 0.83333 * z, m);
  lower_to_form(-4.5 * y - 0.5 * x + 5 * (z + 0.2), m);
  lower_to_form(1.66667 * (x - 0.6) + 1.66667 * y + 1.66667 * z, m);
  weight = floored_weight(m);
}

template <class F>
inline void weigh_foliage_green_colors(F r, F g, F b, F& weight, const color_rule&) {
  using namespace class_weight_detail;
  const double_of<F> x = widen(r), y = widen(g), z = widen(b);
  double_of<F> m = splat_wide<double_of<F>>(1.0);
  lower_to_form(-3.83201 * (x - 0.46096) + 3.06561 * y - 0.958 * z, m);
  lower_to_form(-4.47214 * (z - 0.52361) + 2.23607 * y, m);
  lower_to_form(8.16497 * (y - 0.02753) - 4.08248 * x - 4.08248 * z, m);
  weight = floored_weight(m);
}

// One row per colour class, in the order of the canonical words:
// X(canonical word identifier, weight function template, lightness range low, high, chroma
// range low, high). The ranges are where the rule builder places a qualifier's ramps; the rule
// builder's table, the batch kernels' functions and the tests are generated from this list.
#define COLORPHRASE_COLOR_CLASSES(X)                                                          \
  X(colors, weigh_colors, 0.0f, 1.0f, 0.0f, 1.0f)                                             \
  X(red_colors, weigh_red_colors, 0.0330033f, 0.9438944f, 0.0990099f, 1.0f)                   \
  X(green_colors, weigh_green_colors, 0.029703f, 0.9372937f, 0.0891089f, 1.0f)                \
  X(blue_colors, weigh_blue_colors, 0.0429043f, 0.9240924f, 0.1287129f, 1.0f)                 \
  X(cyan_colors, weigh_cyan_colors, 0.0891089f, 0.9306931f, 0.1584158f, 1.0f)                 \
  X(magenta_colors, weigh_magenta_colors, 0.0990099f, 0.9438944f, 0.1584158f, 1.0f)           \
  X(yellow_colors, weigh_yellow_colors, 0.029703f, 0.9933993f, 0.019802f, 1.0f)               \
  X(white_colors, weigh_white_colors, 0.8019802f, 1.0f, 0.0f, 0.1980198f)                     \
  X(black_colors, weigh_black_colors, 0.0f, 0.3960396f, 0.0f, 0.3960396f)                     \
  X(gray_colors, weigh_gray_colors, 0.2244224f, 0.7755775f, 0.0f, 0.0891089f)                 \
  X(skintone_colors, weigh_skintone_colors, 0.039604f, 0.9570957f, 0.0990099f, 0.7425743f)    \
  X(yellow_green_colors, weigh_yellow_green_colors, 0.1485149f, 0.7227723f, 0.4257426f, 1.0f) \
  X(orange_colors, weigh_orange_colors, 0.1089109f, 0.8910891f, 0.2178218f, 1.0f)             \
  X(purple_colors, weigh_purple_colors, 0.0990099f, 0.9108911f, 0.1881188f, 1.0f)             \
  X(pink_colors, weigh_pink_colors, 0.0528053f, 0.9669967f, 0.0990099f, 1.0f)                 \
  X(brown_colors, weigh_brown_colors, 0.019802f, 0.5346535f, 0.039604f, 0.8613861f)           \
  X(sky_blue_colors, weigh_sky_blue_colors, 0.30033f, 0.980198f, 0.0594059f, 1.0f)            \
  X(foliage_green_colors, weigh_foliage_green_colors, 0.029703f, 0.9372937f, 0.0891089f, 1.0f)

COLORPHRASE_ISA_SCOPE_END
}  // namespace colorphrase
