// The --phrase, --phrase-file, --mimic and --tone options of a CLI11 command. Header only, so
// that the support library itself does not need CLI11.
#pragma once

#include <CLI/CLI.hpp>

#include "adjustment_inputs.h"

namespace colorphrase::tools {

// The options add_adjustment_options added, for a command to refine (type names, say).
struct adjustment_options {
  CLI::Option* phrase = nullptr;
  CLI::Option* phrase_file = nullptr;
  CLI::Option* mimic = nullptr;
  CLI::Option* tone = nullptr;
  CLI::Option* rewrite = nullptr;
};

// Adds the options, bound to `args`, in this order: --phrase, --phrase-file (the two exclude
// each other), --mimic, --tone and --rewrite. Once the command line is parsed,
// record_phrase_given() sets args.phrase_given.
inline adjustment_options add_adjustment_options(CLI::App& command, adjustment_arguments& args) {
  adjustment_options options;
  options.phrase = command.add_option("--phrase", args.phrase,
                                      "The phrase text, e.g. \"Make reds more vivid.\"");
  options.phrase_file =
      command
          .add_option("--phrase-file", args.phrase_file, "Read the phrase from FILE (- for stdin)")
          ->excludes(options.phrase);
  options.mimic = command.add_option("--mimic", args.mimic,
                                     "Mimic block: a FILE or 19 numbers (curve, then the images of "
                                     "red, green, blue, cyan, magenta, yellow)");
  options.tone = command.add_option(
      "--tone", args.tone,
      "Tone settings LIGHTNESS,CONTRAST,CHROMA,RED,GREEN,BLUE (a FILE also works)");
  options.rewrite = command.add_flag(
      "--rewrite", args.use_rewrite,
      "Where the phrase is not wholly understood, use the phrase assistant's rewrite of it (shown "
      "beside the problem either way)");
  return options;
}

// An empty --phrase still counts as a phrase, so whether it was given is taken from the parse.
inline void record_phrase_given(const adjustment_options& options, adjustment_arguments& args) {
  args.phrase_given = options.phrase->count() > 0;
}

}  // namespace colorphrase::tools
