// SPDX-License-Identifier: Apache-2.0
// The colours a prepared adjustment has computed, kept across its calls: one word per possible
// colour (2^24 of them), holding the result and a bit that marks it known. The chain of one
// adjustment is a pure function of the input colour, so a result is right for every later call
// and every thread; words are read and written whole (relaxed atomics), and two threads that
// compute the same colour at once store the same word, so no lock is needed.
//
// The table takes at most colour_cache_bytes; it is allocated zeroed, so the system supplies its
// memory page by page as colours are first seen and a job's memory grows with its colours.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "pipeline/batch_kernels.h"
#include "pipeline/kept_colour_index.h"
#include "pipeline/pass_sizes.h"

namespace colorphrase {

constexpr size_t colour_cache_words = kept_colour_words;
constexpr size_t colour_cache_bytes = colour_cache_words * sizeof(uint32_t);

class colour_cache {
 public:
  // An empty table, to be given back with release(); nullptr when none can be had.
  static colour_cache* make() noexcept;
  static void release(colour_cache* cache) noexcept;

  // Always consulted: unlike a call's memo it is not switched off by a low share of hits, since
  // every colour computed once is never computed again.
  static bool in_use() { return true; }

  // The same split as the call memo's: a known colour gets its result at results[j]; the others
  // go to `unknown` in order, with their indices in `unknown_at`. Returns how many are unknown.
  // (The kernels are the call memo's; a cache word is found without hashing.)
  int look_up(const batch_kernel_set& /*kernels*/, const uint32_t* colours, int distinct,
              uint32_t* results, uint32_t* unknown, uint16_t* unknown_at) const {
    ptrdiff_t missing = 0;
#pragma GCC unroll 4
    for (int j = 0; j < distinct; ++j) {
      const uint32_t word = word_of(colours[j]).load(std::memory_order_relaxed);
      results[j] = word & result_mask;  // overwritten by remember() when unknown
      unknown[missing] = colours[j];    // kept only when unknown, as the index is
      unknown_at[missing] = static_cast<uint16_t>(j);
      missing += (word & known) == 0;
    }
    return static_cast<int>(missing);
  }

  // Stores the computed results of the unknown colours and gives them to their places.
  void remember(const batch_kernel_set& /*kernels*/, const uint32_t* unknown,
                const uint16_t* unknown_at, const uint32_t* computed, int missing,
                uint32_t* results) const {
    remember(unknown, computed, missing);
    for (int k = 0; k < missing; ++k) results[unknown_at[k]] = computed[k];
  }
  // Stores the computed results of `count` colours.
  void remember(const uint32_t* colours, const uint32_t* computed, int count) const {
    for (int k = 0; k < count; ++k)
      word_of(colours[k]).store(computed[k] | known, std::memory_order_relaxed);
  }

  // The words themselves, for the kernels that read them per pixel (kept_colour_reads.h), with
  // the same relaxed loads.
  const uint32_t* words() const { return words_; }

 private:
  static constexpr uint32_t result_mask = kept_result_mask;
  static constexpr uint32_t known = kept_known_bit;

  explicit colour_cache(uint32_t* words) : words_(words) {}
  std::atomic_ref<uint32_t> word_of(uint32_t colour) const {
    return std::atomic_ref<uint32_t>(words_[kept_colour_index(colour & result_mask)]);
  }

  uint32_t* words_;
};

}  // namespace colorphrase
