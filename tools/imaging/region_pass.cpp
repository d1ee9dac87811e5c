// SPDX-License-Identifier: Apache-2.0
#include "imaging/region_pass.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "common/core_interface.h"

namespace colorphrase::tools {

namespace {

// One call of the pass per region (a band of rows, as libvips hands them out), so that what
// the pass shares within a call (its memo of colours already computed) spans the band.
int generate_bands(VipsRegion* out_region, VipsRegion* input_region, pass_state* state) {
  const VipsRect* area = &out_region->valid;
  if (vips_region_prepare(input_region, area) != 0) {
    g_atomic_int_set(&state->input_failed, 1);
    return -1;
  }
  const size_t bands = static_cast<size_t>(out_region->im->Bands);
  const size_t row_bytes = static_cast<size_t>(area->width) * bands;
  const auto* source =
      reinterpret_cast<const uint8_t*>(VIPS_REGION_ADDR(input_region, area->left, area->top));
  auto* destination =
      reinterpret_cast<uint8_t*>(VIPS_REGION_ADDR(out_region, area->left, area->top));
  const size_t source_stride = VIPS_REGION_LSKIP(input_region);
  const size_t destination_stride = VIPS_REGION_LSKIP(out_region);
  const auto width = static_cast<uint32_t>(area->width);
  const auto height = static_cast<uint32_t>(area->height);
  if (bands == 3 && source_stride == row_bytes && destination_stride == row_bytes) {
    run_rows(source, source_stride, destination, destination_stride, width, height, *state->pass);
    return 0;
  }
  // Extra bands (alpha) are copied; the pass writes only the colour bytes, in place.
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(destination + y * destination_stride, source + y * source_stride, row_bytes);
  if (destination_stride == row_bytes) {
    process_interleaved(*state->pass, destination, destination, size_t{width} * height, bands);
  } else {
    for (uint32_t y = 0; y < height; ++y) {
      uint8_t* row = destination + y * destination_stride;
      process_interleaved(*state->pass, row, row, width, bands);
    }
  }
  return 0;
}

// Called by libvips from C: nothing may be thrown through it.
int generate_region(VipsRegion* out_region, void* sequence, void* /*input*/, void* state_pointer,
                    gboolean* /*stop*/) noexcept {
  auto* state = static_cast<pass_state*>(state_pointer);
  try {
    return generate_bands(out_region, static_cast<VipsRegion*>(sequence), state);
  } catch (const std::bad_alloc&) {
    g_atomic_int_set(&state->out_of_memory, 1);
    vips_error("colorphrase", "%s", "out of memory");
  } catch (...) {
    vips_error("colorphrase", "%s", "the colour pass failed");
  }
  return -1;
}

}  // namespace

image_ref attach_pass(VipsImage* input, pass_state* state) {
  image_ref output(vips_image_new());
  VipsImage* inputs[] = {input, nullptr};
  if (vips_image_pipeline_array(output.get(), VIPS_DEMAND_STYLE_THINSTRIP, inputs) != 0 ||
      vips_image_generate(output.get(), vips_start_one, generate_region, vips_stop_one, input,
                          state) != 0)
    return image_ref();
  // The output keeps its input alive: the caller may drop its own reference.
  g_object_ref(input);
  vips_object_local(output.get(), input);
  return output;
}

image_ref pass_in_memory(VipsImage* input, const prepared_pass& pass) {
  pass_state state;
  state.pass = &pass;
  const image_ref processed = attach_pass(input, &state);
  if (!processed) return image_ref();
  return image_ref(vips_image_copy_memory(processed.get()));
}

}  // namespace colorphrase::tools
