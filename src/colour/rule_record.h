// SPDX-License-Identifier: Apache-2.0
// The rule record: a rule's parameters and its three functions, chosen when the rule is built.
// The colour operators read their parameters from it; the rules build and chain it.
#pragma once

namespace colorphrase {

struct color_rule;

// Writes the colour's weight in a colour class, in [0, 1].
using class_weight_fn = void (*)(float r, float g, float b, float& weight, const color_rule& rule);
// Narrows the weight the class function wrote.
using qualifier_weight_fn = void (*)(float r, float g, float b, float& weight,
                                     const color_rule& rule);
// Changes the colour in place by a signed strength.
using effect_op_fn = void (*)(float& r, float& g, float& b, float strength, const color_rule& rule);

// The row number of a function that is in no list: such a rule runs one pixel at a time.
constexpr unsigned char unlisted_row = 0xff;

struct color_rule {
  float strength = 0.0f;
  float lightness_low = 0.0f;
  float lightness_high = 0.0f;
  float chroma_low = 0.0f;
  float chroma_high = 0.0f;
  float sum_threshold1 = 0.0f;
  float sum_slope1 = 0.0f;
  float sum_threshold2 = 0.0f;
  float sum_slope2 = 0.0f;
  float chroma_threshold1 = 0.0f;
  float chroma_slope1 = 0.0f;
  float chroma_threshold2 = 0.0f;
  float chroma_slope2 = 0.0f;
  qualifier_weight_fn qualifier_fn = nullptr;
  class_weight_fn class_fn = nullptr;
  effect_op_fn effect_fn = nullptr;
  color_rule* next = nullptr;
  // The rows of the three functions in their lists (colour classes, qualifiers, effects), by
  // which the batch kernels find their batch forms; unlisted for a rule not made by the builder.
  unsigned char class_row = unlisted_row;
  unsigned char qualifier_row = unlisted_row;
  unsigned char effect_row = unlisted_row;
};

}  // namespace colorphrase
