// SPDX-License-Identifier: Apache-2.0
// colorphrase: see what a phrase does to an image before it reaches paper. This file is the
// wiring: libvips started once, each command of the table adding its options, the parse, the run.
#include <vips/vips.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "common/atomic_file.h"
#include "common/error_printer.h"
#include "common/exit_codes.h"
#include "common/terminal_text.h"
#include "imaging/glib_failures.h"
#include "imaging/memory_limit.h"
#include "imaging/vips_support.h"
#include "number_arguments.h"

using namespace colorphrase::tools;

namespace {

// The first word names a command or is an option (--help, --version); anything else is refused
// here, with the list of commands, before CLI11 would take it for a stray argument.
bool check_command_name(const CLI::App& app, const std::string& first) {
  bool known = first[0] == '-';
  std::string names;
  for (const CLI::App* command : app.get_subcommands({})) {
    known = known || first == command->get_name();
    if (!command->get_group().empty()) names += (names.empty() ? "" : ", ") + command->get_name();
  }
  if (!known)
    print_error("unknown command \"" + first + "\"; the commands are " + names + " (see --help)");
  return known;
}

int run_program(int argc, char** argv) {
  CLI::App app{"colorphrase: see what a colour phrase does to an image before it reaches paper.",
               "colorphrase"};
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return std::string(cli_program) + ": error: " + terminal_safe(e.what()) + " (see --help)\n";
  });
  app.set_version_flag("--version", std::string("colorphrase ") + COLORPHRASE_VERSION +
                                        " (libvips " + vips_version_string() + ")");
  app.require_subcommand(1);

  std::vector<std::unique_ptr<command>> commands;
  for (const command_maker make : command_table) commands.push_back(make(app));

  if (argc < 2) {
    std::fputs(app.help().c_str(), stderr);
    return exit_usage;
  }
  if (!check_command_name(app, argv[1])) return exit_usage;
  std::vector<std::string> args = join_number_arguments(argc, argv);
  std::reverse(args.begin(), args.end());  // CLI11 takes a reversed vector
  try {
    app.parse(args);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? exit_ok : exit_usage;
  }

  for (const auto& parsed : commands)
    if (parsed->parsed()) return parsed->run();
  return exit_ok;
}

}  // namespace

int main(int argc, char** argv) {
  fit_allocator_to_memory_limit();
  if (VIPS_INIT(argv[0]) != 0) {
    print_error(std::string("libvips failed to start: ") + vips_error_buffer());
    return exit_usage;
  }
  // Every run reads its files afresh: a cached load would hide a file changed in place.
  vips_cache_set_max(0);
  capture_vips_warnings();
  end_cleanly_on_glib_failure(cli_program);
  remove_temporaries_on_signal();
  int code = exit_output;
  try {
    code = run_program(argc, argv);
  } catch (const std::exception& e) {  // out of memory, say: the command did not finish
    print_error(e.what());
  }
  vips_shutdown();
  return code;
}
