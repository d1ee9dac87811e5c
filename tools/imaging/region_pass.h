// SPDX-License-Identifier: Apache-2.0
// The pass over regions: a lazy libvips image whose pixels are the library's output, computed
// region by region on libvips' worker threads when the result is written.
#pragma once

#include "common/core_interface.h"
#include "imaging/vips_support.h"

namespace colorphrase::tools {

// Shared by every region a pass computes; input_failed tells a read error from a write error.
struct pass_state {
  const prepared_pass* pass = nullptr;
  volatile gint input_failed = 0;
  volatile gint out_of_memory = 0;
};

// A lazy image that runs every pixel of `input` (prepared by prepare_input) through the chain;
// it holds a reference to `input`.
image_ref attach_pass(VipsImage* input, pass_state* state);

// `input` run through `pass` at once and held in memory, for the small pictures the demo draws;
// empty when libvips fails (its error is left for take_vips_error).
image_ref pass_in_memory(VipsImage* input, const prepared_pass& pass);

}  // namespace colorphrase::tools
