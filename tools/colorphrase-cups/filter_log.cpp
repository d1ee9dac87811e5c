// SPDX-License-Identifier: Apache-2.0
#include "filter_log.h"

#include <cstdio>
#include <string>

namespace colorphrase::cups {

namespace {

const char* prefix_of(log_level level) {
  switch (level) {
    case log_level::debug:
      return "DEBUG: ";
    case log_level::info:
      return "INFO: ";
    case log_level::warning:
      return "WARNING: ";
    case log_level::error:
      return "ERROR: ";
  }
  // Reached only by a value that is none of the enumerators.
  return "DEBUG: ";
}

}  // namespace

void log_message(log_level level, std::string_view message) {
  std::string out;
  out.reserve(message.size() + 32);
  size_t start = 0;
  // Runs at least once, so an empty message still gives one prefixed line, and a trailing newline
  // gives an extra empty one.
  while (true) {
    const size_t end = message.find('\n', start);
    const std::string_view line =
        message.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    out += prefix_of(level);
    out += "colorphrase-cups: ";
    for (const char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      // The unsigned byte matters: where char is signed, UTF-8 bytes from 0x80 up would compare as
      // below 0x20 and turn into '?'. Tabs do become '?'.
      out += (byte < 0x20 || byte == 0x7f) ? '?' : c;
    }
    out += '\n';
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // One write per message, so that lines from a message are not split by other output.
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

// Unlike log_message, this adds no program name: the scheduler expects the sign and keyword right
// after "STATE: ".
void set_printer_state_reason(std::string_view keyword, bool on) {
  std::string out = on ? "STATE: +" : "STATE: -";
  out += keyword;
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

}  // namespace colorphrase::cups
