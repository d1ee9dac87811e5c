// SPDX-License-Identifier: Apache-2.0
#include "commands.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/adjustment_options.h"
#include "common/atomic_file.h"
#include "common/core_interface.h"
#include "common/error_printer.h"
#include "common/exit_codes.h"
#include "common/number_list.h"
#include "common/phrase_diagnostics.h"
#include "luts/cube_writer.h"
#include "luts/hald_writer.h"
#include "luts/icc_output_writer.h"
#include "luts/icc_writer.h"
#include "luts/lut_file.h"

namespace colorphrase::tools {

// The option pointers are kept beside the values because their count() tells whether --size and
// --base were given at all, which the values alone cannot.
struct lut_arguments {
  adjustment_arguments adjustment;
  adjustment_options options;
  std::string format;
  std::string applier = "rounding";
  int size = 0;
  bool strict = false;
  bool quiet = false;
  std::string base;  // --base: the printer profile an icc-output profile starts from
  std::string output;
  CLI::Option* size_option = nullptr;
  CLI::Option* base_option = nullptr;
};

namespace {

namespace fs = std::filesystem;

// Writes the file through `sink`; false with the reason set.
using file_encoder = std::function<bool(const lut::file_sink& sink, std::string& error)>;

// The range and default of --size for one format, with the words for the message when the size is
// outside it. Both bounds are allowed values.
struct format_limits {
  int min, max, fallback;
  const char* what;  // completed by "min to max" and `unit`
  const char* unit;
};

// Cube is the fall-through case, so a new format needs its own branch here as well as an entry in
// the IsMember check of --format; without the branch it would silently get the cube limits.
format_limits limits_of(const std::string& format) {
  if (format == "hald")
    return {lut::hald_min_level, lut::hald_max_level, lut::hald_default_level,
            "a Hald CLUT's level is", ""};
  if (format == "icc")
    return {lut::icc_min_size, lut::icc_max_size, lut::icc_default_size, "an ICC device link has",
            " points per axis"};
  if (format == "icc-output")
    return {lut::icc_min_size, lut::icc_max_size, lut::icc_output_default_size,
            "an ICC profile's table has", " points per axis"};
  if (format == "icc-input")
    return {lut::icc_min_size, lut::icc_max_size, lut::icc_default_size,
            "an ICC profile's table has", " points per axis"};
  return {lut::cube_min_size, lut::cube_max_size, lut::cube_default_size, "a Cube LUT has",
          " points per axis"};
}

// Runs encode against one of two sinks. Bytes for standard output leave as they are produced, so a
// late failure can follow partial output; a named file goes through atomic_file and is committed
// at the end.
int write_output(const lut_arguments& args, const file_encoder& encode) {
  std::string error;
  if (args.output == "-") {
    const auto to_stdout = [](std::string_view piece, std::string* why) {
      if (std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size()) return true;
      *why = std::strerror(errno);
      return false;
    };
    // fwrite may only have filled the buffer, so a full disk or closed pipe can first appear at
    // the flush. The comma expression stores the reason and then yields true, sending a flush
    // failure into the same branch as a failed encode.
    if (!encode(to_stdout, error) ||
        (std::fflush(stdout) != 0 && (error = std::strerror(errno), true))) {
      print_error("standard output: cannot write: " + error);
      return exit_output;
    }
    return exit_ok;
  }
  atomic_file file(args.output);
  if (!file.open(&error)) {
    print_error(args.output + ": " + error);
    return exit_output;
  }
  const auto to_file = [&](std::string_view piece, std::string* why) {
    return file.write(piece, why);
  };
  // The short circuit matters: commit is reached only when encode returned true, so a half-written
  // table is never put in place.
  if (!encode(to_file, error) || !file.commit(&error)) {
    print_error(args.output + ": cannot write: " + error);
    return exit_output;
  }
  return exit_ok;
}

// Checks the request from cheap to costly: size, option combinations, base profile, output
// directory, then the adjustment itself. The output is opened last, in write_output, so a refused
// request leaves an existing file untouched.
int run_lut(const lut_arguments& args) {
  const format_limits limits = limits_of(args.format);
  // Asking the option rather than testing for 0 means that an explicit --size 0 is range-checked
  // instead of being taken as the default.
  const int size = args.size_option->count() > 0 ? args.size : limits.fallback;
  if (size < limits.min || size > limits.max) {
    print_error("--size " + std::to_string(args.size) + ": " + limits.what + " " +
                std::to_string(limits.min) + " to " + std::to_string(limits.max) + limits.unit);
    return exit_usage;
  }
  const bool needs_base = args.format == "icc-output";
  // One comparison covers both mistakes: icc-output without --base, and --base with another
  // format.
  if (needs_base != (args.base_option->count() > 0)) {
    print_error(needs_base ? "--format icc-output needs --base PROFILE, the printer's profile"
                           : "--base is for --format icc-output only");
    return exit_usage;
  }
  const bool truncating = args.applier == "truncating";
  if (needs_base && truncating) {
    // Its tables are sampled over Lab, where no 8-bit cut is to be made up for.
    print_error(
        "--for truncating is not for --format icc-output: the renderer that applies it "
        "rounds");
    return exit_usage;
  }
  std::string base;
  if (needs_base) {
    std::string why;
    bool unusable = false;
    // Whatever the reason a base profile is turned down, the run ends as a usage error; the
    // unusable flag is not consulted here.
    auto bytes = lut::read_output_base(args.base, why, unusable);
    if (!bytes) {
      print_error("--base " + why);
      return exit_usage;
    }
    base = std::move(*bytes);
  }
  std::error_code ec;
  // The error_code overload does not throw: a path that does not exist yet simply counts as no
  // directory and goes on.
  if (args.output != "-" && fs::is_directory(args.output, ec)) {
    print_error(args.output + ": is a directory");
    return exit_output;
  }

  // An empty --phrase still runs the rule stage, whose fold-back then applies alone.
  const auto inputs = load_adjustment(args.adjustment, number_lookup::numbers_then_file,
                                      "colorphrase", args.strict, args.quiet);
  if (!inputs) return exit_usage;
  const auto& [phrase, mimic, tone] = *inputs;
  // Asks whether each input is present, not whether it has content, which is how an empty --phrase
  // gets through.
  if (!phrase && !mimic && !tone) {
    print_error("nothing to bake: give --phrase, --phrase-file, --mimic or --tone");
    return exit_usage;
  }

  const prepared_pass pass = prepare_pass(*inputs);
  const std::string description =
      lut::describe_adjustment(phrase, mimic.has_value(), tone.has_value());
  const lut::lut_request request{args.format, size, truncating, base};
  // The lambda borrows pass, request and description by reference. write_output calls it before
  // returning, so these locals outlive its use; storing it for later would leave it dangling.
  return write_output(args, [&](const lut::file_sink& sink, std::string& error) {
    return lut::encode_lut_file(pass.chain(), request, description, sink, error);
  });
}

}  // namespace

template <>
command_of<lut_arguments>::command_of(CLI::App& app) {
  // The parser writes into this struct through the references handed over below, so it must not
  // move or be replaced between construction and run().
  lut_arguments* args = args_.get();
  CLI::App* lut = app_ = app.add_subcommand(
      "lut",
      "Bake the adjustment into a file other tools apply: a Cube 3D LUT (--format cube), a Hald\n"
      "CLUT PNG (hald), an ICC device link profile (icc), an ICC input profile of the\n"
      "adjustment followed by sRGB (icc-input, for Ghostscript's -sDefaultRGBProfile) or a\n"
      "printer's ICC profile with the adjustment baked in (icc-output --base PROFILE, for CUPS's\n"
      "*cupsICCProfile). Exit codes: 0 success, 1 usage or phrase error, 3 output not written.");
  // The returned options are stored because run() needs them again, after the parse, for
  // record_phrase_given.
  args->options = add_adjustment_options(*lut, args->adjustment);
  lut->add_option("--format", args->format, "cube, hald, icc, icc-input or icc-output")
      ->required()
      ->check(CLI::IsMember({"cube", "hald", "icc", "icc-input", "icc-output"}));
  args->base_option = lut->add_option(
      "--base", args->base,
      "icc-output: the printer's ICC profile (RGB, CMYK or grey) the adjusted colours go on to");
  args->size_option =
      lut->add_option("--size", args->size,
                      "Points per axis: cube 2-256, icc and icc-input 2-255 (default 33), "
                      "icc-output 2-255 (default 65); for hald the level 2-16, L*L points per axis "
                      "(default 8)");
  lut->add_option("--for", args->applier,
                  "rounding (default): for appliers that round to the nearest level\n"
                  "(LittleCMS, ImageMagick to TIFF, FFmpeg on 16-bit pictures); truncating:\n"
                  "values half a level higher, for appliers that cut 8-bit results down (FFmpeg's\n"
                  "lut3d on 8-bit video, ImageMagick 6 writing an 8-bit PNG); not for icc-output")
      ->check(CLI::IsMember({"rounding", "truncating"}));
  lut->add_flag("--strict", args->strict,
                "Refuse a phrase that was not fully understood, and write nothing");
  lut->add_flag("--quiet,-q", args->quiet, "No warnings");
  lut->add_option("output", args->output, "The file to write; - for standard output")->required();
}

template <>
int command_of<lut_arguments>::run() const {
  // Has to come before run_lut, which loads the adjustment from the same struct. The method is
  // const, yet the struct behind args_ can still be changed.
  record_phrase_given(args_->options, args_->adjustment);
  // Large grids can exhaust memory, so exceptions become messages here. bad_alloc is derived from
  // std::exception and must be caught first to get its own wording; both handlers fall through to
  // exit_output.
  try {
    return run_lut(*args_);
  } catch (const std::bad_alloc&) {
    print_error("not enough memory for a grid of this size");
  } catch (const std::exception& e) {  // no threads to spare, for one
    print_error(e.what());
  }
  return exit_output;
}

std::unique_ptr<command> make_lut_command(CLI::App& app) {
  return std::make_unique<command_of<lut_arguments>>(app);
}

}  // namespace colorphrase::tools
