// SPDX-License-Identifier: Apache-2.0
#include "error_printer.h"

#include <cstdio>

#include "terminal_text.h"

namespace colorphrase::tools {

namespace {

void print_message(const char* program, const char* kind, const std::string& message) {
  // Messages echo file names and phrase text, which must not reach the terminal raw.
  std::fprintf(stderr, "%s: %s: %s\n", program, kind, terminal_safe(message).c_str());
}

}  // namespace

void print_error(const std::string& message, const char* program) {
  print_message(program, "error", message);
}

void print_warning(const std::string& message, const char* program) {
  print_message(program, "warning", message);
}

void print_note(const std::string& message, const char* program) {
  print_message(program, "note", message);
}

}  // namespace colorphrase::tools
