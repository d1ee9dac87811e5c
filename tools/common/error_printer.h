// SPDX-License-Identifier: Apache-2.0
// The tools' messages on stderr, one shape for all: "PROGRAM: error: MESSAGE".
#pragma once

#include <string>

namespace colorphrase::tools {

inline constexpr const char* cli_program = "colorphrase";

void print_error(const std::string& message, const char* program = cli_program);
void print_warning(const std::string& message, const char* program = cli_program);
void print_note(const std::string& message, const char* program = cli_program);

}  // namespace colorphrase::tools
