// The chain over batches of lane_count pixels, built for several instruction sets from one
// source; a cached CPU check picks the best the machine has.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colour/lanes.h"
#include "pipeline/pixel_chain.h"

namespace colorphrase {

using class_weight_lanes_fn = void (*)(const float_lanes& r, const float_lanes& g,
                                       const float_lanes& b, float_lanes& weight,
                                       const color_rule& rule);
using qualifier_weight_lanes_fn = class_weight_lanes_fn;
// Both turns of the effect, with the runaway check after each where `check` says.
using effect_twice_lanes_fn = void (*)(float_lanes& r, float_lanes& g, float_lanes& b,
                                       const float_lanes& strength, const color_rule& rule,
                                       bool check);

// A rule's three functions at batch width.
struct rule_lanes_slots {
  class_weight_lanes_fn weigh;
  qualifier_weight_lanes_fn qualify;
  effect_twice_lanes_fn affect_twice;
};

// The chain with, for each rule in chain order, its batch functions.
struct batch_chain {
  pixel_chain stages;
  const rule_lanes_slots* rule_slots;
};

// Runs `count` colours given as packed samples (red in the low byte, then green, then blue) in
// batches of lane_count, and writes each result packed the same way. Both arrays hold `count`
// values rounded up to whole batches; the extra lanes are computed and ignored.
using batch_kernel_fn = void (*)(const batch_chain& chain, const uint32_t* colours,
                                 uint32_t* results, int count);

enum class instruction_set { baseline, avx2, avx512 };

struct batch_kernel_set {
  instruction_set isa;
  const char* name;
  batch_kernel_fn run;
  // The batch forms of a rule's one-pixel functions; false when one of them has none.
  bool (*find_slots)(const color_rule& rule, rule_lanes_slots& slots);
  // Whether slots[j] == slots[0] + j for every j < count (count > 0): the slots name
  // consecutive bytes.
  bool (*slots_consecutive)(unsigned char* const* slots, size_t count);
};

bool instruction_set_available(instruction_set isa) noexcept;
const batch_kernel_set& kernels_for(instruction_set isa) noexcept;
// The best set this machine runs, checked once; the baseline when the build forces it.
const batch_kernel_set& best_kernels() noexcept;

}  // namespace colorphrase
