// SPDX-License-Identifier: Apache-2.0
// The table of the program's commands, in the order --help lists them. Each maker adds its
// subcommand and options to the app; main makes them all and runs the one that was parsed.
#pragma once

#include <memory>

#include "command.h"

namespace colorphrase::tools {

using command_maker = std::unique_ptr<command> (*)(CLI::App& app);

std::unique_ptr<command> make_apply_command(CLI::App& app);
std::unique_ptr<command> make_explain_command(CLI::App& app);
std::unique_ptr<command> make_vocabulary_command(CLI::App& app);
std::unique_ptr<command> make_demo_command(CLI::App& app);
std::unique_ptr<command> make_lut_command(CLI::App& app);
std::unique_ptr<command> make_serve_command(CLI::App& app);
std::unique_ptr<command> make_completion_command(CLI::App& app);  // hidden from --help

inline constexpr command_maker command_table[] = {
    make_apply_command, make_explain_command, make_vocabulary_command, make_demo_command,
    make_lut_command,   make_serve_command,   make_completion_command,
};

}  // namespace colorphrase::tools
