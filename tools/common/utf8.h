// SPDX-License-Identifier: Apache-2.0
// Reading text that should be UTF-8 but may not be: phrase files and command lines are the
// user's, in whatever encoding their editor wrote.
#pragma once

#include <cstddef>
#include <string_view>

namespace colorphrase::tools {

struct utf8_char {
  char32_t code = 0;   // the character; for a byte that starts no valid sequence, the byte itself
  size_t length = 0;   // bytes taken: 1 to 4; 0 only at the end of the text
  bool valid = false;  // a well-formed sequence: shortest form, no surrogate, at most U+10FFFF
};

// The character starting at byte `at`. A byte that starts no valid sequence is taken alone and
// read as Latin-1, so that no byte is lost and every output built from the result is valid.
utf8_char decode_utf8(std::string_view text, size_t at);

}  // namespace colorphrase::tools
