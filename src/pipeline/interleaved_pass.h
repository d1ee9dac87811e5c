// The pass over an ordinary interleaved buffer, for callers that hold one (the tools).
#pragma once

#include <cstddef>
#include <cstdint>

#include "pipeline/prepared_pass.h"

namespace colorphrase {

// Runs `count` pixels whose red, green and blue bytes start every `stride` bytes (3 for RGB,
// 4 for RGBA). Only the three colour bytes of each destination pixel are written, so other
// bytes (alpha) are left as they are. Source and destination may be the same buffer. The
// bytes are those process_mimic_data writes for the same samples.
void process_interleaved(const prepared_pass& prepared, const uint8_t* source, uint8_t* destination,
                         size_t count, size_t stride) noexcept;

// The same through the chain alone, one pixel at a time.
void process_interleaved(const pixel_chain& chain, const uint8_t* source, uint8_t* destination,
                         size_t count, size_t stride) noexcept;

}  // namespace colorphrase
