// SPDX-License-Identifier: Apache-2.0
// The colours one call has computed, with their results. Within one call the chain is a pure
// function of the input colour, so a colour met again in a later chunk takes its stored result
// instead of going through the kernel: on scanned and noisy pages most colours of a band come
// back within a few rows, though few repeat their left neighbour.
//
// One table per call, zeroed when it is made and freed before the call returns: the library
// keeps nothing between calls, and a call never sees another call's results.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pipeline/batch_kernels.h"
#include "pipeline/pass_sizes.h"

namespace colorphrase {

class colour_memo {
 public:
  // An empty table for one call, to be given back with std::free; nullptr when it cannot be
  // allocated (the pass then computes every colour).
  static colour_memo* make() noexcept;

  // Whether the call still consults the memo: one that finds too few of its colours there
  // (a page whose colours seldom come back) stops paying for the lookups.
  bool in_use() const { return in_use_; }

  // Splits a chunk's `distinct` colours: a known one gets its result at results[j]; the others
  // go to `unknown` in order, with their indices in `unknown_at`. Returns how many are unknown.
  // The lookup itself is the instruction set's (batch_kernel_set::look_up_memo).
  int look_up(const batch_kernel_set& kernels, const uint32_t* colours, int distinct,
              uint32_t* results, uint32_t* unknown, uint16_t* unknown_at) {
    const int missing =
        kernels.look_up_memo(&entries_[0].tag, colours, distinct, results, unknown, unknown_at);
    if (looked_up_ < memo_trial_colours) {
      looked_up_ += static_cast<uint32_t>(distinct);
      found_ += static_cast<uint32_t>(distinct - missing);
      if (looked_up_ >= memo_trial_colours && found_ < looked_up_ / 4) in_use_ = false;
    }
    return static_cast<int>(missing);
  }

  // Stores the computed results of the unknown colours and gives them to their places.
  // The store itself is the instruction set's (batch_kernel_set::remember_memo).
  void remember(const batch_kernel_set& kernels, const uint32_t* unknown,
                const uint16_t* unknown_at, const uint32_t* computed, int missing,
                uint32_t* results) {
    kernels.remember_memo(&entries_[0].tag, unknown, unknown_at, computed, missing, results);
  }

 private:
  // The layout the kernels' lookup reads (pass_sizes.h).
  struct entry {
    uint32_t tag;
    uint32_t result;
  };
  static_assert(sizeof(entry) == 2 * sizeof(uint32_t));

  // First, so that an entry's address needs no offset.
  entry entries_[uint32_t{1} << memo_slot_bits];
  // The colours looked up and found in the call's first memo_trial_colours.
  uint32_t looked_up_ = 0, found_ = 0;
  bool in_use_ = true;
};

// The memo of one call, when the call wants one: made on construction, freed on return.
class call_memo {
 public:
  explicit call_memo(bool wanted) noexcept : memo_(wanted ? colour_memo::make() : nullptr) {}
  ~call_memo();
  call_memo(const call_memo&) = delete;
  call_memo& operator=(const call_memo&) = delete;
  colour_memo* get() const { return memo_; }

 private:
  colour_memo* memo_;
};

}  // namespace colorphrase
