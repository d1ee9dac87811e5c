// SPDX-License-Identifier: Apache-2.0
#include "commands.h"

#include <vips/vips.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/error_printer.h"
#include "common/exit_codes.h"
#include "demo.h"
#include "setting_strips.h"

namespace colorphrase::tools {

namespace fs = std::filesystem;

// The values here hold when an option is not given; threads at 0 leaves the libvips setting alone.
struct demo_arguments {
  std::string directory = "demo";
  int threads = 0;
  bool quiet = false;
  bool strips = false;
};

template <>
command_of<demo_arguments>::command_of(CLI::App& app) {
  // The options are bound to fields of this record and written when the command line is parsed,
  // after the constructor has returned. The record lives on the heap and args_ keeps it alive, so
  // those addresses stay valid.
  demo_arguments* args = args_.get();
  CLI::App* demo = app_ = app.add_subcommand(
      "demo",
      "Draw a test chart, apply a handful of example phrases to it and write the results with a\n"
      "labelled contact sheet into OUTDIR (default: demo). With --strips, draw instead one strip\n"
      "per tone setting and per part of the mimic block, at a few values each.");
  demo->add_option("outdir", args->directory, "Output directory");
  // The range refuses an explicit 0, which leaves 0 free to mean that the option was not given.
  demo->add_option("--threads", args->threads, "Worker threads (default: all cores)")
      ->check(CLI::Range(1, 1024));
  demo->add_flag("--quiet,-q", args->quiet, "Print only the contact sheet's path");
  demo->add_flag("--strips", args->strips,
                 "Write the strips of the numbers (tone-1-lightness.png ...) instead; prints "
                 "their paths");
}

template <>
int command_of<demo_arguments>::run() const {
  if (args_->threads > 0) vips_concurrency_set(args_->threads);
  const std::string& directory = args_->directory;
  std::error_code ec;
  // The return value is ignored because it is also false for a directory that already exists. The
  // check below decides instead, and it also catches a plain file of that name.
  fs::create_directories(directory, ec);
  if (!fs::is_directory(directory)) {
    print_error(directory + ": cannot create the directory" + (ec ? ": " + ec.message() : ""));
    return exit_output;
  }
  std::string error;
  // Quiet applies to the demo pictures only; the strips take no such setting.
  const int code = args_->strips ? run_setting_strips(directory, &error)
                                 : run_demo(directory, args_->quiet, &error);
  if (code != exit_ok) print_error(error);
  return code;
}

std::unique_ptr<command> make_demo_command(CLI::App& app) {
  return std::make_unique<command_of<demo_arguments>>(app);
}

}  // namespace colorphrase::tools
