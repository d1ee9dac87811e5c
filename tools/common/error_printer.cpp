#include "error_printer.h"

#include <cstdio>

namespace colorphrase::tools {

namespace {

void print_message(const char* program, const char* kind, const std::string& message) {
  std::fprintf(stderr, "%s: %s: %s\n", program, kind, message.c_str());
}

}  // namespace

void print_error(const std::string& message, const char* program) {
  print_message(program, "error", message);
}

void print_note(const std::string& message, const char* program) {
  print_message(program, "note", message);
}

}  // namespace colorphrase::tools
