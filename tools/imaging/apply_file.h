// SPDX-License-Identifier: Apache-2.0
// One input through the pass into one output: a file, or "-" for standard input and output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/core_interface.h"
#include "common/exit_codes.h"

namespace colorphrase::tools {

// Images larger than this are refused before any pixel is decoded: an A0 poster at 1200 dpi
// (39,732 x 56,173 = 2.23 gigapixels) fits.
constexpr uint64_t default_max_pixels = 2'500'000'000;

// The resolution PDF and SVG inputs are rendered at, unless --dpi says otherwise: print's.
constexpr double default_render_dpi = 300;

struct apply_options {
  const prepared_pass* pass = nullptr;
  bool progress = false;                     // draw a progress bar on stderr
  bool in_place = false;                     // OUTPUT may be the same file as INPUT
  uint64_t max_pixels = default_max_pixels;  // of all pages together
  int page = 0;                              // the one page to take, from 1; 0 takes every page
  double dpi = default_render_dpi;           // for inputs that are drawn (PDF, SVG)
  bool dpi_given = false;                    // --dpi was given: say so where nothing uses it
  bool drop_profile = false;                 // write without the input's ICC profile
  std::string stream_format;                 // for OUTPUT "-": "png", "jpg[Q=80]"
};

struct apply_result {
  int code = exit_ok;
  std::string error;  // one line, naming the file
  std::vector<std::string> notes;
};

// Reads INPUT, runs the pass, writes OUTPUT (format by its suffix; libvips save options may
// follow in brackets, as in "out.jpg[Q=95]"). OUTPUT appears only when everything succeeded.
// Inputs with several pages (TIFF, GIF, WebP, PDF) keep them all where OUTPUT's format holds
// pages, and are refused otherwise unless one page is chosen. Any warning of libvips about the
// input's data fails the input. When libvips cannot start its threads, the file is done again
// with half as many, down to one.
apply_result apply_file(const std::string& input, const std::string& output,
                        const apply_options& options);

}  // namespace colorphrase::tools
