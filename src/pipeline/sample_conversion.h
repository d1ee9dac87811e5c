// Samples to channels and back.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "colour/lanes.h"

namespace colorphrase {

// v / 255 as v times the double reciprocal, rounded to single precision.
inline constexpr std::array<float, 256> byte_channel_table = [] {
  std::array<float, 256> table{};
  for (int v = 0; v < 256; ++v)
    table[v] = static_cast<float>(static_cast<double>(v) * (1.0 / 255.0));
  return table;
}();

inline float byte_to_channel(uint8_t v) { return byte_channel_table[v]; }

// Nearest byte, halves up. Channels outside [0, 1] saturate rather than wrap, so a bright pixel
// never prints black; NaN gives 0. Returns the byte as an int32 (one per lane for a batch).
template <class F>
inline auto channel_to_byte_value(F x) {
  using D = double_of<F>;
  const D v = widen(x) * 255.0 + 0.5;
  const auto in_range =
      both(wide_at_least(v, splat_wide<D>(0.0)), wide_less(v, splat_wide<D>(256.0)));
  const auto saturated = wide_at_least(v, splat_wide<D>(256.0));
  // Converted only where in range; the other lanes take the saturated values below.
  const F safe = select(in_range, x, splat<F>(0.0f));
  const auto truncated = truncate_to_int(widen(safe) * 255.0 + 0.5);
  using I = decltype(truncated);
  const I zero = I{} - I{}, full = zero + 255;
  return select(saturated, full, select(in_range, truncated, zero));
}

inline uint8_t channel_to_byte(float x) { return static_cast<uint8_t>(channel_to_byte_value(x)); }

// A batch of lane_count samples to channels: the values of byte_channel_table, computed the
// same way, which vectorises better than lane-by-lane lookups.
typedef uint8_t byte_lanes __attribute__((vector_size(lane_count)));
inline float_lanes bytes_to_channels(const uint8_t* samples) {
  byte_lanes bytes;
  std::memcpy(&bytes, samples, sizeof bytes);
  const double_lanes wide =
      __builtin_convertvector(__builtin_convertvector(bytes, mask_lanes), double_lanes);
  return narrow(wide * (1.0 / 255.0));
}

inline void channels_to_bytes(float_lanes x, uint8_t* samples) {
  // Each lane's value is 0..255: its low byte (little-endian first) is the sample.
  typedef uint8_t lane_bytes __attribute__((vector_size(sizeof(mask_lanes))));
  const lane_bytes all = reinterpret_cast<lane_bytes>(channel_to_byte_value(x));
  static_assert(lane_count == 8);
  const byte_lanes bytes = __builtin_shufflevector(all, all, 0, 4, 8, 12, 16, 20, 24, 28);
  std::memcpy(samples, &bytes, sizeof bytes);
}

}  // namespace colorphrase
