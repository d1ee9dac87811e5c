// SPDX-License-Identifier: Apache-2.0
// Text from outside (a phrase, a preset file, a file name) made safe to print on a terminal: a
// control character or a byte that is not UTF-8 could move the cursor, clear the screen or set
// the window title.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace colorphrase::tools {

// `text` with every control character but newline and tab, and every byte that starts no valid
// UTF-8 sequence, written as \xNN per byte (ESC shows as \x1b). Printable text, newlines and tabs
// pass unchanged; safe text comes back as it was.
std::string terminal_safe(std::string_view text);

// Appends the character at byte `at` of `text` as terminal_safe shows it. Returns the bytes it
// took from `text`; `columns` receives the characters it shows as.
size_t append_terminal_safe(std::string& out, std::string_view text, size_t at, size_t& columns);

}  // namespace colorphrase::tools
