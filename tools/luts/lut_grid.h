// SPDX-License-Identifier: Apache-2.0
// The adjustment sampled on a regular grid over the unit cube, as the LUT writers need it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/core_interface.h"

namespace colorphrase::lut {

// Colour of node i on an axis of `size` points: i / (size - 1), rounded once to single
// precision, so that the end nodes are exactly 0 and 1.
float grid_coordinate(int i, int size);

// The chain's output at every node, unrounded, three floats per node. Red varies fastest,
// then green, then blue, the order of Cube files and Hald images.
struct lut_grid {
  int size = 0;
  std::vector<float> rgb;

  size_t node_index(int r, int g, int b) const {
    const auto n = static_cast<size_t>(size);
    return (static_cast<size_t>(b) * n + static_cast<size_t>(g)) * n + static_cast<size_t>(r);
  }
  const float* node(int r, int g, int b) const { return &rgb[3 * node_index(r, g, b)]; }
  size_t node_count() const { return rgb.size() / 3; }
};

// Runs the chain on every node of a size^3 grid (size >= 2), spread over the machine's cores.
lut_grid sample_grid(const pixel_chain& chain, int size);

// The library saturates channels outside [0, 1] when it writes bytes, and a NaN becomes 0;
// the files carry the same values so that a tool's clamping cannot differ from ours.
inline float saturate_channel(float x) {
  if (!(x > 0.0f)) return 0.0f;
  return x < 1.0f ? x : 1.0f;
}

// For appliers that cut their result down to 8 bits instead of rounding it (FFmpeg's lut3d on
// 8-bit video): half a level added to every value, so that cutting the interpolated value gives
// the nearest byte. The grid holds saturated values afterwards.
void offset_for_truncating(lut_grid& grid);

// Nearest 16-bit level of a saturated channel, halves up.
inline uint16_t channel_to_u16(float x) {
  // Not negative once saturated, so the cast rounds halves up exactly.
  // NOLINTNEXTLINE(bugprone-incorrect-roundings)
  return static_cast<uint16_t>(static_cast<double>(saturate_channel(x)) * 65535.0 + 0.5);
}

}  // namespace colorphrase::lut
