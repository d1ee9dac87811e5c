// SPDX-License-Identifier: Apache-2.0
#include "terminal_text.h"

#include <cstdio>

#include "utf8.h"

namespace colorphrase::tools {

namespace {

// C0 controls but newline and tab, DEL, and the C1 controls (some terminals take 0x9b as CSI).
bool is_control(char32_t code) {
  return (code < 0x20 && code != '\n' && code != '\t') || (code >= 0x7f && code <= 0x9f);
}

}  // namespace

size_t append_terminal_safe(std::string& out, std::string_view text, size_t at, size_t& columns) {
  const utf8_char c = decode_utf8(text, at);
  if (c.valid && !is_control(c.code)) {
    out.append(text.substr(at, c.length));
    columns = 1;
    return c.length;
  }
  for (size_t k = 0; k < c.length; ++k) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[at + k]));
    out += escape;
  }
  columns = 4 * c.length;
  return c.length;
}

std::string terminal_safe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t columns = 0;
  for (size_t at = 0; at < text.size();) at += append_terminal_safe(out, text, at, columns);
  return out;
}

}  // namespace colorphrase::tools
