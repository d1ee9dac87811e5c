// SPDX-License-Identifier: Apache-2.0
// Where a colour's word lies in the kept-colour table (colour_cache.h): a page of the table
// (1024 words) holds a block of 16 reds x 8 greens x 8 blues, and a cache line 16 reds, so that
// the colours of neighbouring pixels, which differ a little in every sample, share pages. A
// job's first page takes the table's memory from the system page by page; with the samples side
// by side a step in blue would be a page of its own (measured on the job bench: the first page
// 20 % faster, the later pages, which find most colours kept, some 5 % slower for the extra
// steps). Written once for one colour and for lanes of colours (a vector of uint32_t).
#pragma once

#include <cstdint>

#include "simd/lanes.h"

namespace colorphrase {
COLORPHRASE_ISA_SCOPE_BEGIN

// `colour`: packed, red in the low byte. Bits from the lowest: red 0-3, green 0-2, blue 0-2,
// red 4-7, green 3-7, blue 3-7.
template <class U>
inline U kept_colour_index(U colour) {
  return (colour & 0xf8000fu) | ((colour >> 4) & 0x70u) | ((colour >> 9) & 0x380u) |
         ((colour << 6) & 0x3c00u) | ((colour << 3) & 0x7c000u);
}

COLORPHRASE_ISA_SCOPE_END
}  // namespace colorphrase
