// SPDX-License-Identifier: Apache-2.0
// One LUT file from an adjustment's grid, as `colorphrase lut` writes it: the description the file
// carries and its bytes in the chosen format. The program and the Python package both write
// through here, so their files are the same.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/core_interface.h"
#include "luts/lut_grid.h"

namespace colorphrase::lut {

// What the file's title or description says: the phrase, or which other inputs made it.
std::string describe_adjustment(const std::optional<std::string>& phrase, bool mimic, bool tone);

// Points per axis of the grid a file of `format` at `size` samples: `size` itself, or for "hald"
// the points of a Hald image of level `size`.
int grid_points(const std::string& format, int size);

// Receives the file in pieces; returns false with the reason set to stop the encoder.
using file_sink = std::function<bool(std::string_view, std::string*)>;

// Hands the file of `format` ("cube", "hald", "icc" or "icc-input") to `sink` in pieces; false
// with `error` set when encoding or the sink failed. (An "icc-output" profile is sampled over
// its connection space, not over this grid: icc_output_writer.h.)
bool encode_lut_file(const std::string& format, const lut_grid& grid,
                     const std::string& description, const file_sink& sink, std::string& error);

// What `colorphrase lut` bakes, checked by the front end that asks: `format` one of "cube",
// "hald", "icc", "icc-input" and "icc-output"; `size` within that format's limits (the level for
// "hald"); `truncating` for appliers that cut 8-bit results down (not for "icc-output", whose
// tables are sampled over its connection space); `base_profile` the printer profile's bytes,
// for "icc-output" only (read_output_base).
struct lut_request {
  std::string format;
  int size = 0;
  bool truncating = false;
  std::string_view base_profile;
};

// Samples `chain` as `request` says and hands the file to `sink`; false with `error` set when
// encoding or the sink failed.
bool encode_lut_file(const pixel_chain& chain, const lut_request& request,
                     const std::string& description, const file_sink& sink, std::string& error);

}  // namespace colorphrase::lut
