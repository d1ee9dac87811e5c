// SPDX-License-Identifier: Apache-2.0
// Comparing a batch form (one value per lane) with its one-pixel form bit for bit, on
// deterministic inputs, so that a failure repeats.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <span>
#include <sstream>
#include <string>

#include "rules/color_rule.h"
#include "simd/lanes.h"

namespace colorphrase::test_support {

// A class or qualifier weight function by name, in its one-pixel form and its batch form.
struct named_weight {
  const char* name;
  void (*fn)(float r, float g, float b, float& weight, const color_rule& rule);
  void (*lanes_fn)(float_lanes r, float_lanes g, float_lanes b, float_lanes& weight,
                   const color_rule& rule);
};

// Channels and colours from a 64-bit linear congruential generator. A channel is one of these
// kinds: (0, 1) uniform values in and around the cube, (2) byte values, (3) exact eighths from
// -1 to 2, (4) one of the caller's special values, (5 and up) thousandths in [0, 1).
class lane_sample_source {
 public:
  // Which a channel draws first: its kind or the random bits its value is made from.
  enum class draw { kind_first, bits_first };

  // `kinds` channel kinds are drawn among (at least 5); `specials` must outlive the source.
  lane_sample_source(uint64_t seed, uint32_t kinds, draw order, std::span<const float> specials)
      : state_(seed), kinds_(kinds), order_(order), specials_(specials) {}

  float channel() {
    uint32_t kind = 0, bits = 0;
    if (order_ == draw::kind_first) {
      kind = next() % kinds_;
      bits = next();
    } else {
      bits = next();
      kind = next() % kinds_;
    }
    switch (kind) {
      case 0:
      case 1:
        return static_cast<float>(bits % 100000) * 1.5e-5f - 0.25f;
      case 2:
        return static_cast<float>(bits % 256) * static_cast<float>(1.0 / 255.0);
      case 3:
        return static_cast<float>(static_cast<int>(bits % 25) - 8) * 0.125f;
      case 4:
        return specials_[bits % specials_.size()];
      default:
        return static_cast<float>(bits % 1000) * 0.001f;
    }
  }

  void colour(float& r, float& g, float& b) {
    r = channel();
    g = channel();
    b = channel();
    switch (next() % 6) {  // ties between channels, on a third of the colours
      case 0:
        g = r;
        break;
      case 1:
        b = g;
        break;
      case 2:
        g = b = r;
        break;
      default:
        break;
    }
  }

  uint32_t next() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(state_ >> 33);
  }

 private:
  uint64_t state_;
  uint32_t kinds_;
  draw order_;
  std::span<const float> specials_;
};

// The same bits, -0 and NaN payloads included.
inline bool same_bits(float a, float b) {
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// "lane gave LANE (0xBITS), one pixel ONE (0xBITS)", for a failure message.
inline std::string lane_mismatch(float lane, float one) {
  std::ostringstream out;
  out << std::setprecision(9) << "lane gave " << lane << " (0x" << std::hex
      << std::bit_cast<uint32_t>(lane) << "), one pixel " << one << " (0x"
      << std::bit_cast<uint32_t>(one) << ")";
  return out.str();
}

}  // namespace colorphrase::test_support
