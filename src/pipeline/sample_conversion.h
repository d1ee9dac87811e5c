// Samples to channels and back.
#pragma once

#include <cstdint>

namespace colorphrase {

inline float byte_to_channel(uint8_t v) {
  return static_cast<float>(static_cast<double>(v) * (1.0 / 255.0));
}

// Nearest byte, halves up. Channels outside [0, 1] saturate rather than wrap, so a bright pixel
// never prints black; NaN gives 0.
inline uint8_t channel_to_byte(float x) {
  const double v = static_cast<double>(x) * 255.0 + 0.5;
  if (!(v >= 0.0)) return 0;
  if (v >= 256.0) return 255;
  return static_cast<uint8_t>(static_cast<int32_t>(v));
}

}  // namespace colorphrase
