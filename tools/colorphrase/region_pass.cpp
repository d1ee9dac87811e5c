/*
 * Puts the colour pass into a libvips pipeline as a lazy operation. attach_pass only sets up the
 * output image; generate_region later fills each requested area while the image is written,
 * copying the source rows and running the pass over them. The pass_state is shared by these calls
 * and carries a read failure back to the writer.
 */
#include "region_pass.h"

#include <cstring>

#include "common/core_interface.h"

namespace colorphrase::tools {

namespace {

int generate_region(VipsRegion* out_region, void* sequence, void* /*input*/, void* state_pointer,
                    gboolean* /*stop*/) {
  auto* input_region = static_cast<VipsRegion*>(sequence);
  auto* state = static_cast<pass_state*>(state_pointer);
  const VipsRect* area = &out_region->valid;
  // Computes the source pixels for this area. The flag is set atomically because several worker
  // threads share state.
  if (vips_region_prepare(input_region, area) != 0) {
    g_atomic_int_set(&state->input_failed, 1);
    return -1;
  }
  const size_t bands = static_cast<size_t>(out_region->im->Bands);
  // Counts one byte per sample, so the input must already be 8-bit: 100 pixels of 4 bands are 400
  // bytes.
  const size_t row_bytes = static_cast<size_t>(area->width) * bands;
  // Goes row by row because the lines of a region need not be adjacent in memory.
  for (int y = 0; y < area->height; ++y) {
    const auto* source =
        reinterpret_cast<const uint8_t*>(VIPS_REGION_ADDR(input_region, area->left, area->top + y));
    auto* destination =
        reinterpret_cast<uint8_t*>(VIPS_REGION_ADDR(out_region, area->left, area->top + y));
    // Extra bands (alpha) are copied; the pass writes only the colour bytes.
    std::memcpy(destination, source, row_bytes);
    process_interleaved(*state->pass, destination, destination, static_cast<size_t>(area->width),
                        bands);
  }
  return 0;
}

}  // namespace

// No pixel is computed here, so state and the pass it points to must stay alive until the returned
// image has been written.
image_ref attach_pass(VipsImage* input, pass_state* state) {
  image_ref output(vips_image_new());
  VipsImage* inputs[] = {input, nullptr};
  if (vips_image_pipeline_array(output.get(), VIPS_DEMAND_STYLE_THINSTRIP, inputs) != 0 ||
      vips_image_generate(output.get(), vips_start_one, generate_region, vips_stop_one, input,
                          state) != 0)
    return image_ref();
  return output;
}

}  // namespace colorphrase::tools
