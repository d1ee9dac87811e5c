// SPDX-License-Identifier: Apache-2.0
// The tests' one random generator: SplitMix64, deterministic from its seed so a failure repeats.
#pragma once

#include <cstdint>

namespace colorphrase::test_support {

struct test_random {
  uint64_t state;

  uint64_t next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // Below n (n > 0).
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
  // In [0, 1), in steps of 2^-24.
  float unit() { return static_cast<float>(next() >> 40) * 0x1p-24f; }
  float between(float lo, float hi) { return lo + (hi - lo) * unit(); }
};

}  // namespace colorphrase::test_support
