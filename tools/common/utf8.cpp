// SPDX-License-Identifier: Apache-2.0
#include "utf8.h"

namespace colorphrase::tools {

// Takes the length from the lead byte, then checks the continuation bytes and the range; a failed
// check falls back to the lead byte alone.
utf8_char decode_utf8(std::string_view text, size_t at) {
  if (at >= text.size()) return {};
  const auto lead = static_cast<unsigned char>(text[at]);
  const utf8_char alone{lead, 1, lead < 0x80};
  if (lead < 0xc2 || lead > 0xf4) return alone;  // ASCII, a continuation byte, or never a lead
  const size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
  if (at + length > text.size()) return alone;
  // Keeps the lead's payload bits, 5, 4 or 3 for lengths 2, 3 and 4: 0xc3 0xa9 gives 0x03, then
  // 0xe9.
  char32_t code = lead & (0x7f >> length);
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xc0) != 0x80) return alone;
    code = (code << 6) | (next & 0x3f);
  }
  const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (code < smallest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return alone;
  return {code, length, true};
}

}  // namespace colorphrase::tools
