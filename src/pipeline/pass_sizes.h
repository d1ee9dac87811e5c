// SPDX-License-Identifier: Apache-2.0
// The sizes the pass works in, each named once. From small to large:
//
//   lane         one channel of one colour in a vector register (simd/lanes.h: lane_count);
//   batch        lane_count colours, one vector per channel, the width of every kernel step;
//   group        the colours each kernel stage loops over before the next stage starts;
//   repeat block the contiguous pixels compared with their predecessors at once;
//   chunk        the pixels collected (their colours made distinct) for one kernel call;
//   walk block   the slot walk's pixels tested at once for naming consecutive samples;
//   memo         the colours a call remembers with their results, and the call size that uses it;
//   kept colours the colours a prepared adjustment keeps across its calls, one word each;
//   call span    the pixels one walk covers, so that counts stay within 32 bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd/lanes.h"

namespace colorphrase {

// A batch is lane_count colours, which differs between instruction sets. The arrays handed to
// any set's kernel hold whole batches of the widest set, so every set's rounding stays inside.
constexpr int batch_colours = lane_count;
constexpr int widest_batch_colours = 16;
static_assert(widest_batch_colours % batch_colours == 0);

// The stages of a group are independent batches, so the processor overlaps them, and a rule's
// batch functions are called once per group. Four planes of it stay in the first-level cache.
constexpr int group_colours = 32 * batch_colours;

// A contiguous run of repeats is recognised a whole block at a time.
constexpr int repeat_block_pixels = 16;

// A chunk's buffers stay under 20 KB, in the first-level cache and on a small stack: wide
// per-pixel targets (three sample pointers) take half as many pixels.
constexpr int chunk_pixels = 64 * widest_batch_colours;
constexpr int chunk_pixels_wide_targets = 32 * widest_batch_colours;

// The slot walk checks this many pixels at once for being contiguous in memory.
constexpr uint32_t walk_block_pixels = 4096;

// The memo of computed colours: 64K entries of 8 bytes stay in the second-level cache. Calls
// below memo_call_pixels (a few rows of a page) compute every colour: they meet too few colours
// again to pay for the lookups (measured: 10-15 % slower at 16K pixels). A call keeps the memo
// when it has found at least a quarter of the first memo_trial_colours distinct colours it
// looked up there (some six rows of a 600-dpi page), so that a page of noise soon stops paying.
constexpr int memo_slot_bits = 16;
// A colour's memo slot is the top memo_slot_bits of colour * memo_hash_multiplier (Fibonacci
// hashing: neighbouring colours land far apart). An entry is two words, the tag and the result;
// the tag is the colour with memo_filled_bit set, so a zeroed entry matches no colour, black
// included.
constexpr uint32_t memo_hash_multiplier = 0x9e3779b1u;
constexpr uint32_t memo_filled_bit = uint32_t{1} << 24;
constexpr uint32_t memo_call_pixels = 32768;
constexpr uint32_t memo_trial_colours = 32768;

// The kept colours (colour_cache.h): one word per packed colour, at kept_colour_index(colour),
// holding the result in its low 24 bits and kept_known_bit once the result is known; a zeroed
// word is unknown.
constexpr size_t kept_colour_words = size_t{1} << 24;
constexpr uint32_t kept_result_mask = 0xffffff;
constexpr uint32_t kept_known_bit = uint32_t{1} << 24;
// The pixels whose colour is not kept yet are gathered over chunks up to this many before the
// kernel runs on them: on a later page of a job most chunks have a few, and a kernel call per
// chunk cost more than their arithmetic.
constexpr int kept_unknown_pixels = 256;
// A walk block's slots are checked for naming contiguous pixels this many pixels at a time, each
// run just before its pixels are read from the kept colours.
constexpr int kept_slot_run_pixels = 256;

// One walk covers at most this many pixels: every pixel count fits in 32 bits.
constexpr uint32_t call_span_pixels = UINT32_MAX;

}  // namespace colorphrase
