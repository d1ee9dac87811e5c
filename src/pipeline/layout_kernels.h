// SPDX-License-Identifier: Apache-2.0
// A chunk's layout work, per instruction set: its pixels' colours collected (a colour that
// repeats its left neighbour taken once) and its results written back in pixel order, for
// consecutive three-byte pixels and for three planes. Each set has its own forms
// (layout_kernel_body.h); the plain ones are the baseline set's and the reference.
#pragma once

#include <cstdint>

#include "pipeline/pass_sizes.h"

namespace colorphrase {

// Collects `count` pixels after the `distinct` colours a chunk has so far: a colour that differs
// from the one before it (the first pixel's: `last_colour`) goes to colours[distinct] and
// counts; each pixel takes in result_of the count of distinct colours up to and including its
// own, so the index of its result. Returns the new count and leaves `last_colour` at the last
// pixel's colour. `colours` holds widest_batch_colours past the chunk's pixels: whole vectors
// are stored, the lanes after the distinct colours computed and ignored. Nothing outside the
// pixels' own bytes is read.
using collect_interleaved_fn = int (*)(const uint8_t* source, int count, uint32_t* colours,
                                       uint16_t* result_of, int distinct, uint32_t& last_colour);
using collect_planar_fn = int (*)(const uint8_t* const planes[3], int count, uint32_t* colours,
                                  uint16_t* result_of, int distinct, uint32_t& last_colour);
// Writes `pixels` results, pixel i taking results[result_of[i]], into the pixels' own bytes and
// no others. `results` holds widest_batch_colours past the highest index (whole vectors are
// read); `result_of` holds whole vectors of widest_batch_colours.
using write_interleaved_fn = void (*)(uint8_t* destination, const uint32_t* results,
                                      const uint16_t* result_of, int pixels);
using write_planar_fn = void (*)(uint8_t* const planes[3], const uint32_t* results,
                                 const uint16_t* result_of, int pixels);

struct layout_kernels {
  collect_interleaved_fn collect_interleaved;
  write_interleaved_fn write_interleaved;
  collect_planar_fn collect_planar;
  write_planar_fn write_planar;
};

}  // namespace colorphrase
