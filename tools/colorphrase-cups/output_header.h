// SPDX-License-Identifier: Apache-2.0
// The output keeps the input's encoding, so that the next filter sees what it would have seen
// without us: the writer's mode for the input's sync word, and each page header as it must be
// handed to that writer to come out as it came in.
#pragma once

#include <cups/raster.h>

#include <cstdint>

namespace colorphrase::cups {

// The mode that writes what the sync word `sync` starts; the first page tells PWG raster from
// compressed CUPS raster (may be null for a stream without pages).
cups_mode_t output_mode(uint32_t sync, const cups_page_header2_t* first_page);

// `header` ready for the writer of `mode`. libcups' PWG writer computes the ImageBox fields
// from the floating-point bounding box, which its reader leaves at zero, so the box is set back
// from the fields; the Apple writer takes the page count of the stream's file header.
cups_page_header2_t header_to_write(cups_mode_t mode, const cups_page_header2_t& header,
                                    unsigned apple_page_count);

}  // namespace colorphrase::cups
