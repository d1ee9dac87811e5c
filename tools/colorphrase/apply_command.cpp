// SPDX-License-Identifier: Apache-2.0
#include "commands.h"

#include <unistd.h>
#include <vips/vips.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/adjustment_options.h"
#include "common/core_interface.h"
#include "common/error_printer.h"
#include "common/exit_codes.h"
#include "imaging/apply_file.h"
#include "imaging/image_saving.h"

namespace colorphrase::tools {

// Runs the apply sub-command, which puts one image or a batch through the colour pass. The
// constructor ties the command-line options to the fields of this struct, parsing fills them, and
// run() hands them to run_apply. That function refuses conflicting arguments, loads the
// adjustment, lists input and output pairs, and then processes them in turn with one shared pass.
// Fields left at 0 for threads, page or dpi mean that the option was not given.
struct apply_arguments {
  std::vector<std::string> files;
  adjustment_arguments adjustment;
  adjustment_options options;
  int threads = 0;
  bool strict = false;
  bool quiet = false;
  bool in_place = false;
  std::string out_dir;
  std::string format;
  uint64_t max_pixels = default_max_pixels;
  int page = 0;
  double dpi = 0;  // 0: not given, so drawn inputs take default_render_dpi
  bool drop_profile = false;
};

namespace {

namespace fs = std::filesystem;

// Returns the process exit code. Usage and output-directory problems return before the first image
// is processed, while a file that fails later does not stop the files after it.
int run_apply(const apply_arguments& args) {
  const bool batch = !args.out_dir.empty();
  // --out-dir alone makes a batch, even with a single input. Without it there must be exactly two
  // names, so three files and no directory is a usage error.
  if (!batch && args.files.size() != 2) {
    print_error("apply takes INPUT OUTPUT, or INPUT... --out-dir DIR (see --help)");
    return exit_usage;
  }
  const bool to_stdout = !batch && args.files[1] == "-";
  if (!batch && !to_stdout && !args.format.empty()) {
    print_error(
        "--format goes with --out-dir or OUTPUT -; a single OUTPUT names its format by its suffix");
    return exit_usage;
  }
  if (to_stdout && args.format.empty()) {
    print_error("OUTPUT - (standard output) needs --format (png, jpg, tif, webp, ppm)");
    return exit_usage;
  }
  if (batch && std::find(args.files.begin(), args.files.end(), "-") != args.files.end()) {
    print_error("standard input (-) cannot be one input of a batch; give it as INPUT OUTPUT");
    return exit_usage;
  }
  // Standard input can be read through only once, so the image and the phrase cannot both come
  // from it.
  if (!batch && args.files[0] == "-" && args.adjustment.phrase_file == "-") {
    print_error("standard input cannot hold both the image and the phrase (--phrase-file -)");
    return exit_usage;
  }

  // Phrase problems are shown before any pixel is touched.
  const auto inputs = load_adjustment(args.adjustment, number_lookup::file_unless_numbers,
                                      cli_program, args.strict, args.quiet);
  // An empty result means the adjustment could not be used, which ends the command as a usage
  // error with no output made.
  if (!inputs) return exit_usage;
  const auto& [phrase, mimic, tone] = *inputs;
  if (!phrase && !mimic && !tone && !args.quiet)
    print_note("no --phrase, --phrase-file, --mimic or --tone given: the image is only re-encoded");

  // Inputs and outputs, all checked before the first file is processed.
  std::vector<std::pair<std::string, std::string>> jobs;
  if (batch) {
    if (!args.format.empty()) {
      // A made-up file name lets can_save judge the format by its suffix. "png" and ".png" both
      // become "x.png", and "jpg[Q=80]" becomes "x.jpg[Q=80]".
      const std::string probe =
          "x." + (args.format[0] == '.' ? args.format.substr(1) : args.format);
      if (!can_save(probe)) {
        print_error("--format " + args.format + ": not a format libvips writes");
        return exit_usage;
      }
    }
    std::error_code ec;
    fs::create_directories(args.out_dir, ec);
    // The test is whether the directory is there, not whether it was made just now, so an existing
    // one is accepted. `ec` only adds a reason to the message.
    if (!fs::is_directory(args.out_dir)) {
      print_error(args.out_dir + ": cannot create the output directory" +
                  (ec ? ": " + ec.message() : ""));
      return exit_output;
    }
    for (const auto& input : args.files) {
      // Only the last part of the input's path is kept: in/a.jpg with --format png goes to a.png
      // in the output directory. Inputs from different folders can therefore share an output,
      // which the loop below handles.
      fs::path name = fs::path(input).filename();
      if (!args.format.empty())
        name.replace_extension(args.format[0] == '.' ? args.format : "." + args.format);
      jobs.emplace_back(input, (fs::path(args.out_dir) / name).string());
    }
  } else {
    jobs.emplace_back(args.files[0], args.files[1]);
  }

  // At 0 the call is skipped and libvips keeps its own thread count.
  if (args.threads > 0) vips_concurrency_set(args.threads);
  // Prepared once and used for each file, so the phrase is not prepared again per image. The
  // options below hold its address, so it must live until the loop ends.
  prepared_pass pass = prepare_pass(*inputs);
  // With several files, one adjustment keeps the colours it computes for all of them (the same
  // bytes). On a single page, filling the kept colours costs more than it saves (measured on a
  // 600-dpi photograph page: 7 % slower on one thread, 25 % on four), so each region keeps its own.
  if (jobs.size() > 1) pass.keep_colours_across_calls();

  apply_options options;
  options.pass = &pass;
  // The progress bar is for a person at a terminal, so it stays off when standard error goes to a
  // file or a pipe.
  options.progress = !args.quiet && ::isatty(STDERR_FILENO);
  options.in_place = args.in_place;
  options.max_pixels = args.max_pixels;
  options.page = args.page;
  options.dpi = args.dpi > 0 ? args.dpi : default_render_dpi;
  // Kept beside the value because options.dpi holds the default when none was given, and the
  // number alone would not show that the user asked for it.
  options.dpi_given = args.dpi > 0;
  options.drop_profile = args.drop_profile;
  // Set only for standard output, which has no suffix to name the format. A batch already carries
  // the format in its output names.
  if (to_stdout) options.stream_format = args.format;

  // The highest code of all the files: codes 2, 0 and 3 in turn end as 3.
  int worst = exit_ok;
  size_t failures = 0;
  // Each OUTPUT is made from one input only, the first that names it (whether or not that one
  // succeeds), so a later input of the same name never replaces an earlier one's result.
  std::map<std::string, std::string> input_of_output;
  for (const auto& [input, output] : jobs) {
    apply_result result;
    // The key is the absolute path with its dots resolved, so out/a.png and ./out/a.png are the
    // same output. This works on the text only and does not follow links. emplace keeps an
    // existing entry, and `first` then leads to the earlier input.
    const auto [first, fresh] =
        input_of_output.emplace(fs::absolute(output).lexically_normal().string(), input);
    if (!fresh) {
      result.code = exit_output;
      result.error = output + ": not made from " + input + ": it is the output of " +
                     first->second + ", an earlier input of the same name";
    } else {
      result = apply_file(input, output, options);
    }
    if (!args.quiet)
      for (const auto& note : result.notes) print_note(note);
    if (result.code != exit_ok) {
      print_error(result.error);
      ++failures;
      worst = std::max(worst, result.code);
    }
  }
  // The count includes inputs refused because their output name was taken, as well as those that
  // failed in apply_file.
  if (batch && failures > 0)
    print_error(std::to_string(failures) + " of " + std::to_string(jobs.size()) + " files failed");
  return worst;
}

}  // namespace

template <>
command_of<apply_arguments>::command_of(CLI::App& app) {
  // The option library writes through the addresses of these fields while it parses, so the struct
  // has to stay in place until then.
  apply_arguments* args = args_.get();
  CLI::App* apply = app_ = app.add_subcommand(
      "apply",
      "Run images through the colour pass: colorphrase apply INPUT OUTPUT [options], or\n"
      "colorphrase apply INPUT... --out-dir DIR [options]. Exit codes: 0 success, 1 usage or\n"
      "phrase error, 2 input unreadable or unsupported, 3 output not written (out of memory\n"
      "included).");
  apply->add_option("files", args->files, "INPUT OUTPUT, or the inputs of a batch")
      ->required()
      ->type_name("FILE");
  // The returned option handles are kept because run() needs them after parsing to record how the
  // phrase was given.
  args->options = add_adjustment_options(*apply, args->adjustment);
  args->options.phrase_file->type_name("FILE");
  args->options.mimic->type_name("FILE|NUMBERS");
  args->options.tone->type_name("NUMBERS");
  // The range starts at 1, so a user cannot type the 0 that stands for "not given". The same holds
  // for --page and --dpi.
  apply->add_option("--threads", args->threads, "Worker threads (default: all cores)")
      ->check(CLI::Range(1, 1024));
  apply->add_flag("--strict", args->strict,
                  "Refuse a phrase that was not fully understood, and write nothing");
  apply->add_flag("--quiet,-q", args->quiet, "No progress bar, notes or warnings");
  apply->add_flag("--in-place", args->in_place, "Allow OUTPUT to be the INPUT file");
  apply->add_option("--out-dir", args->out_dir,
                    "Batch: write each output under DIR with its input's name");
  apply->add_option("--format", args->format,
                    "With --out-dir or OUTPUT -: write this format (png, jpg, tif, webp, ppm; "
                    "save options may follow, as in jpg[Q=80])");
  apply
      ->add_option("--max-pixels", args->max_pixels,
                   "Refuse images larger than this, all pages together, before decoding them "
                   "(default 2500000000: a 1200-dpi A0 poster fits)")
      ->check(CLI::Range(uint64_t{1}, uint64_t{1} << 40));
  apply
      ->add_option("--page", args->page,
                   "Take only page N (from 1) of a multi-page input; without it every page is "
                   "processed and OUTPUT must hold pages (.tif, .gif, .webp)")
      ->check(CLI::Range(1, 1 << 24))
      ->type_name("N");
  apply
      ->add_option("--dpi", args->dpi, "Render PDF and SVG inputs at this resolution (default 300)")
      ->check(CLI::Range(1.0, 10000.0));
  apply->add_flag("--drop-profile", args->drop_profile,
                  "Write without the input's embedded ICC profile (otherwise a format that "
                  "cannot keep it is refused)");
  apply->footer(
      "INPUT or OUTPUT may be - for standard input or output (with --format). Input from a "
      "pipe or FIFO is read whole, up to 1 GiB; option files up to 1 MiB.");
}

template <>
int command_of<apply_arguments>::run() const {
  // Has to follow parsing and come before run_apply, which reads the adjustment this call
  // completes.
  record_phrase_given(args_->options, args_->adjustment);
  return run_apply(*args_);
}

// The sub-command is registered while the object is built. The caller must keep the object through
// parsing, as the options write into its arguments.
std::unique_ptr<command> make_apply_command(CLI::App& app) {
  return std::make_unique<command_of<apply_arguments>>(app);
}

}  // namespace colorphrase::tools
