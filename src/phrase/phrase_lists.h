// SPDX-License-Identifier: Apache-2.0
// The fixed vocabulary: for each word category the ordered phrases the recogniser tries and the
// word each one yields.
#pragma once

#include <span>

#include "phrase/canonical_word.h"

namespace colorphrase {

struct phrase_entry {
  const char* phrase;  // matched byte for byte; may be empty
  canonical_word word;
};

// The phrases of one category in the order they are tried; empty for a value outside 1..5.
std::span<const phrase_entry> phrases_of(word_category category) noexcept;

}  // namespace colorphrase
