// SPDX-License-Identifier: Apache-2.0
#include "pipeline/colour_memo.h"

#include <cstdlib>

namespace colorphrase {

colour_memo* colour_memo::make() noexcept {
  // Zeroed: no entry is marked filled, and no colour has been looked up yet.
  auto* memo = static_cast<colour_memo*>(std::calloc(1, sizeof(colour_memo)));
  if (memo != nullptr) memo->in_use_ = true;
  return memo;
}

call_memo::~call_memo() { std::free(memo_); }

}  // namespace colorphrase
