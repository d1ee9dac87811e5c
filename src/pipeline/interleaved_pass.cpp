/*
 * Runs interleaved pixels either through a prepared pass or, one at a time, through a bare chain
 * between byte and channel conversions.
 */
#include "pipeline/interleaved_pass.h"

#include "pipeline/process_pass.h"
#include "pipeline/sample_conversion.h"

namespace colorphrase {

void process_interleaved(const prepared_pass& prepared, const uint8_t* source, uint8_t* destination,
                         size_t count, size_t stride) noexcept {
  run_interleaved(source, destination, count, stride, prepared);
}

void process_interleaved(const pixel_chain& chain, const uint8_t* source, uint8_t* destination,
                         size_t count, size_t stride) noexcept {
  for (size_t i = 0; i < count; ++i, source += stride, destination += stride) {
    // All three bytes are loaded before any is stored, because an output channel can depend on
    // every input and the buffers may coincide.
    float r = byte_to_channel(source[0]);
    float g = byte_to_channel(source[1]);
    float b = byte_to_channel(source[2]);
    run_pixel_chain(chain, r, g, b);
    destination[0] = channel_to_byte(r);
    destination[1] = channel_to_byte(g);
    destination[2] = channel_to_byte(b);
  }
}

}  // namespace colorphrase
