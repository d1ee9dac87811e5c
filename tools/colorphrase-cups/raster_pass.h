// SPDX-License-Identifier: Apache-2.0
// The page loop of the filter: CUPS raster in, the same pages out.
#pragma once

#include <cstddef>

#include "common/core_interface.h"

namespace colorphrase::cups {

struct raster_outcome {
  int pages = 0;   // pages written whole
  bool ok = true;  // false after a broken input or a failed write (already logged)
};

// Reads a raster stream from input_fd and writes it to output_fd with the same page headers and
// encoding. Pages of 8-bit chunky RGB or sRGB go through `pass` a band of lines at a time; with
// pass == nullptr, or for any other kind of page, the lines are copied unchanged. Every page
// header is checked first (page_geometry.h, encoding_check.h); a page that fails ends the job
// with an ERROR naming it, after the pages before it. A band's lines go through the pass on
// `threads` threads (tools/common/band_queue.h); the bytes do not depend on their number.
// Memory is one band of at most 4 MiB (or one line where a line is longer, at most 32 MiB),
// three bands with several threads: one adjusted while the one before is written and the one
// after is read.
raster_outcome filter_raster(int input_fd, int output_fd, const prepared_pass* pass,
                             size_t threads = 1);

}  // namespace colorphrase::cups
