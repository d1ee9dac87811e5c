// SPDX-License-Identifier: Apache-2.0
// The chain over batches of colours. The kernels are built once per instruction set, each set in
// a translation unit of its own compiled for it (batch_kernels_<set>.cpp around
// batch_kernel_body.h); a cached processor check picks the best set the machine runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pipeline/layout_kernels.h"
#include "pipeline/pixel_chain.h"

namespace colorphrase {

// A rule's functions over planes of colours, `count` of them (a multiple of batch_colours), one
// call for many batches. The class sets the weights, the qualifier narrows them, the effect
// applies where they are above 0 (with the runaway check where `check` says).
using class_weight_planes_fn = void (*)(const float* r, const float* g, const float* b,
                                        float* weight, int count, const color_rule& rule);
using qualifier_weight_planes_fn = class_weight_planes_fn;
using effect_planes_fn = void (*)(float* r, float* g, float* b, const float* weight, int count,
                                  const color_rule& rule, bool check);

// The effect on every colour, with weight 1 (count colours, a multiple of batch_colours).
using effect_everywhere_fn = void (*)(float* r, float* g, float* b, int count,
                                      const color_rule& rule, bool check);

struct rule_batch_functions {
  class_weight_planes_fn weigh;
  qualifier_weight_planes_fn qualify;
  effect_planes_fn affect;
  // Where the class and qualifier give every colour weight 1, the effect without them; else
  // nullptr.
  effect_everywhere_fn affect_everywhere;
};

// The chain with, for each rule in chain order, its batch functions.
struct batch_chain {
  pixel_chain stages;
  const rule_batch_functions* rule_functions;
};

// Runs `count` colours given as packed samples (red in the low byte, then green, then blue) in
// batches, and writes each result packed the same way. Both arrays hold `count` values rounded
// up to a multiple of widest_batch_colours (pass_sizes.h); the extra lanes are computed and
// ignored.
using batch_kernel_fn = void (*)(const batch_chain& chain, const uint32_t* colours,
                                 uint32_t* results, int count);

enum class instruction_set { baseline, avx2, avx512 };

struct batch_kernel_set {
  instruction_set isa;
  const char* name;
  batch_kernel_fn run;
  // The batch forms of a rule's functions, found by the rule's row numbers; false for a rule
  // whose functions are in no list.
  bool (*find_batch_functions)(const color_rule& rule, rule_batch_functions& functions);
  // Whether slots[j] == slots[0] + j for every j < count (count > 0): the host's pointer slots
  // name consecutive bytes.
  bool (*slots_consecutive)(unsigned char* const* slots, size_t count);
  // Whether slots[3k + c] == slots[c] + k for every k < pixels and c < 3 (pixels > 0): the
  // host's pointer slots name three planes, pixel k at sample k of each.
  bool (*slots_in_planes)(unsigned char* const* slots, size_t pixels);
  // Looks a chunk's `distinct` colours up in a call's memo table (`entries`, two words a slot:
  // pass_sizes.h): a known one gets its result at results[j]; the others go to `unknown` in
  // order, with their indices in `unknown_at`. Returns how many are unknown. Reads and writes
  // whole batches: the arrays hold `distinct` rounded up to widest_batch_colours.
  int (*look_up_memo)(const uint32_t* entries, const uint32_t* colours, int distinct,
                      uint32_t* results, uint32_t* unknown, uint16_t* unknown_at);
  // Stores the `missing` computed results of the unknown colours in the memo table, in order (a
  // later colour of the same slot wins), and gives each to results[unknown_at[k]].
  void (*remember_memo)(uint32_t* entries, const uint32_t* unknown, const uint16_t* unknown_at,
                        const uint32_t* computed, int missing, uint32_t* results);
  // Write the kept result (colour_cache.h's `words`) of each of `count` pixels, contiguous
  // three-byte ones or in three planes, and hand back the unknown ones, their colours and
  // indices, in pixel order: kept_colour_reads.h.
  int (*read_kept_interleaved)(const uint32_t* words, const uint8_t* source, uint8_t* destination,
                               int count, uint32_t* unknown, uint16_t* unknown_at);
  int (*read_kept_planar)(const uint32_t* words, const uint8_t* const source[3],
                          uint8_t* const destination[3], int count, uint32_t* unknown,
                          uint16_t* unknown_at);
  // The same for the pixels that `count` pixels' pointer slots name, while they name contiguous
  // pixels from the first slots: `pixels_read` gives how many were read.
  int (*read_kept_slots)(const uint32_t* words, unsigned char* const* source_slots,
                         unsigned char* const* destination_slots, int count, uint32_t* unknown,
                         uint16_t* unknown_at, int& pixels_read);
  // A chunk's collection and write-back for the contiguous and planar layouts.
  layout_kernels layouts;
};

// Whether this build has the set's kernels (the build may leave the wider sets out).
bool instruction_set_built(instruction_set isa) noexcept;
// Whether the build has the set and this processor runs it.
bool instruction_set_available(instruction_set isa) noexcept;
// The set's kernels where available, otherwise the baseline's.
const batch_kernel_set& kernels_for(instruction_set isa) noexcept;
// The best set this machine runs, checked once.
const batch_kernel_set& best_kernels() noexcept;

// The kernels of each set, defined by the translation unit built for it.
extern const batch_kernel_set baseline_kernels;
extern const batch_kernel_set avx2_kernels;
extern const batch_kernel_set avx512_kernels;

}  // namespace colorphrase
