// The 31 effect operators, one per effect word. Each is a template over the channel type F;
// fn<float> has the effect_op_fn shape and fn<float_lanes> runs a batch with the same bits in
// every lane. Each changes the colour in place by a signed strength, does not read the rule and
// keeps no state.
#pragma once

#include "colour/target_operators.h"
#include "colour/tone_operators.h"

// X(canonical word identifier, operator template), in the order the vocabulary lists the effect
// words.
#define COLORPHRASE_EFFECTS(X)   \
  X(light, effect_light)         \
  X(dark, effect_dark)           \
  X(colorful, effect_colorful)   \
  X(vibrant, effect_vibrant)     \
  X(red, effect_red)             \
  X(green, effect_green)         \
  X(blue, effect_blue)           \
  X(cyan, effect_cyan)           \
  X(magenta, effect_magenta)     \
  X(yellow, effect_yellow)       \
  X(white, effect_white)         \
  X(black, effect_black)         \
  X(gray, effect_gray)           \
  X(orange, effect_orange)       \
  X(brown, effect_brown)         \
  X(purple, effect_purple)       \
  X(pink, effect_pink)           \
  X(foggy, effect_foggy)         \
  X(hazy, effect_hazy)           \
  X(sedate, effect_sedate)       \
  X(contrasty, effect_contrasty) \
  X(zippy, effect_zippy)         \
  X(flat, effect_flat)           \
  X(lively, effect_lively)       \
  X(strong, effect_strong)       \
  X(warm, effect_warm)           \
  X(cool, effect_cool)           \
  X(sunny, effect_sunny)         \
  X(cloudy, effect_cloudy)       \
  X(bright, effect_bright)       \
  X(dull, effect_dull)
