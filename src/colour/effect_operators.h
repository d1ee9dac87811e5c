// SPDX-License-Identifier: Apache-2.0
// The 31 effect operators, one per effect word. Each is a template over the channel type F;
// fn<float> has the effect_op_fn shape and fn<float_lanes> runs a batch with the same bits in
// every lane. Each changes the colour in place by a signed strength, does not read the rule and
// keeps no state.
#pragma once

#include "colour/target_operators.h"
#include "colour/tone_operators.h"

// One row per effect, in the order the vocabulary lists the effect words:
// X(canonical word identifier, operator template, strength factor inside, outside). The rule
// builder scales a strength strictly within (-0.99, 0.99) by the first factor, any other by the
// second (1 leaves it unchanged: a product with 1 is exact). The rule builder's table, the batch
// kernels' functions and the tests are generated from this list.
#define COLORPHRASE_EFFECTS(X)             \
  X(light, effect_light, 1.0, 1.0)         \
  X(dark, effect_dark, 1.0, 1.0)           \
  X(colorful, effect_colorful, 0.27, 1.0)  \
  X(vibrant, effect_vibrant, 0.4, 1.0)     \
  X(red, effect_red, 0.3, 0.67)            \
  X(green, effect_green, 0.3, 0.67)        \
  X(blue, effect_blue, 0.3, 0.67)          \
  X(cyan, effect_cyan, 0.3, 0.67)          \
  X(magenta, effect_magenta, 0.3, 0.67)    \
  X(yellow, effect_yellow, 0.3, 0.67)      \
  X(white, effect_white, 0.9, 1.0)         \
  X(black, effect_black, 0.9, 1.0)         \
  X(gray, effect_gray, 0.9, 1.0)           \
  X(orange, effect_orange, 0.3, 0.67)      \
  X(brown, effect_brown, 0.3, 0.67)        \
  X(purple, effect_purple, 0.3, 0.67)      \
  X(pink, effect_pink, 0.3, 0.67)          \
  X(foggy, effect_foggy, 0.73, 1.0)        \
  X(hazy, effect_hazy, 0.73, 1.0)          \
  X(sedate, effect_sedate, 1.0, 1.0)       \
  X(contrasty, effect_contrasty, 0.7, 1.0) \
  X(zippy, effect_zippy, 1.0, 1.0)         \
  X(flat, effect_flat, 1.0, 1.0)           \
  X(lively, effect_lively, 1.0, 1.0)       \
  X(strong, effect_strong, 0.3, 1.0)       \
  X(warm, effect_warm, 1.0, 1.0)           \
  X(cool, effect_cool, 1.0, 1.0)           \
  X(sunny, effect_sunny, 0.7, 1.0)         \
  X(cloudy, effect_cloudy, 0.8, 1.0)       \
  X(bright, effect_bright, 0.5, 1.0)       \
  X(dull, effect_dull, 0.5, 1.0)
