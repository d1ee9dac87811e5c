// SPDX-License-Identifier: Apache-2.0
#include "output_header.h"

#include <cstring>

namespace colorphrase::cups {

// Both the sync word and its byte-swapped form give the same mode, and any other sync word falls
// back to uncompressed writing. The mode then decides which fields of a copied page header are
// refilled before it is written; the input header stays untouched.
cups_mode_t output_mode(uint32_t sync, const cups_page_header2_t* first_page) {
  if (sync == CUPS_RASTER_SYNCapple || sync == CUPS_RASTER_REVSYNCapple) {
    return CUPS_RASTER_WRITE_APPLE;
  }
  if (sync == CUPS_RASTER_SYNCv2 || sync == CUPS_RASTER_REVSYNCv2) {
    const bool pwg = first_page != nullptr && std::strcmp(first_page->MediaClass, "PwgRaster") == 0;
    return pwg ? CUPS_RASTER_WRITE_PWG : CUPS_RASTER_WRITE_COMPRESSED;
  }
  return CUPS_RASTER_WRITE;
}

cups_page_header2_t header_to_write(cups_mode_t mode, const cups_page_header2_t& header,
                                    unsigned apple_page_count) {
  cups_page_header2_t h = header;
  if (mode == CUPS_RASTER_WRITE_PWG) {
    // The half pixel keeps the writer's truncation from landing one below.
    for (int i = 0; i < 4; ++i) {
      const unsigned resolution = h.HWResolution[i % 2];
      if (resolution == 0) break;
      // Even indexes are horizontal and odd ones vertical, hence i % 2. At 600 dpi a left edge of
      // 100 becomes 12.06 points, which scales back to 100.5.
      h.cupsImagingBBox[i] = static_cast<float>(
          (h.cupsInteger[CUPS_RASTER_PWG_ImageBoxLeft + i] + 0.5) * 72.0 / resolution);
    }
  }
  if (mode == CUPS_RASTER_WRITE_APPLE) {
    h.cupsInteger[CUPS_RASTER_PWG_TotalPageCount] = apple_page_count;
  }
  return h;
}

}  // namespace colorphrase::cups
