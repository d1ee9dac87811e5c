// SPDX-License-Identifier: Apache-2.0
// The bytes the sentence loop and the word matcher pass over between words.
#pragma once

namespace colorphrase {

// Blanks are the bytes 1 to 32 and, read as signed, every byte from 128 up; 127 is not one.
constexpr bool is_phrase_blank(char c) { return c != 0 && static_cast<signed char>(c) <= 32; }

}  // namespace colorphrase
