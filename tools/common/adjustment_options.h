// SPDX-License-Identifier: Apache-2.0
// The --phrase, --phrase-file, --mimic and --tone options of a CLI11 command. Header only, so
// that the support library itself does not need CLI11.
#pragma once

#include <CLI/CLI.hpp>

#include "adjustment_inputs.h"
#include "preset_file.h"

namespace colorphrase::tools {

// The options add_adjustment_options added, for a command to refine (type names, say).
struct adjustment_options {
  CLI::Option* phrase = nullptr;
  CLI::Option* phrase_file = nullptr;
  CLI::Option* mimic = nullptr;
  CLI::Option* tone = nullptr;
  CLI::Option* rewrite = nullptr;
  CLI::Option* preset = nullptr;
  CLI::Option* preset_dir = nullptr;
};

// Adds the options, bound to `args`, in this order: --phrase, --phrase-file (the two exclude
// each other), --mimic, --tone, --rewrite, --preset and --preset-dir. Once the command line is
// parsed, record_phrase_given() sets args.phrase_given.
inline adjustment_options add_adjustment_options(CLI::App& command, adjustment_arguments& args) {
  adjustment_options options;
  options.phrase = command.add_option("--phrase", args.phrase,
                                      "The phrase text, e.g. \"Make reds more vivid.\"");
  options.phrase_file =
      command
          .add_option("--phrase-file", args.phrase_file, "Read the phrase from FILE (- for stdin)")
          ->excludes(options.phrase);
  options.mimic = command.add_option(
      "--mimic", args.mimic,
      "Mimic block: a FILE or 19 numbers (docs/settings.md).\n"
      "1: curve on every channel, -1 to 1; + lifts the middle tones, - lowers them.\n"
      "2-4, 5-7, 8-10, 11-13, 14-16, 17-19: the colour (r g b, 0 to 1) that pure red,\n"
      "green, blue, cyan, magenta, yellow become; black, white and greys stay.\n"
      "No change: 0 1 0 0 0 1 0 0 0 1 0 1 1 1 0 1 1 1 0");
  options.tone = command.add_option(
      "--tone", args.tone,
      "Tone settings: a FILE or six numbers in this order, each 0 for no change and\n"
      "-1 to 1 (docs/settings.md):\n"
      "LIGHTNESS + lifts the middle tones, - lowers them;\n"
      "CONTRAST + away from mid grey (an S curve), - towards it;\n"
      "CHROMA colourfulness times 1 + s (1.5 times that above 0), -1 grey;\n"
      "RED,GREEN,BLUE curves + lower that channel's middle tones, - lift them");
  options.rewrite = command.add_flag(
      "--rewrite", args.use_rewrite,
      "Where the phrase is not wholly understood, use the phrase assistant's rewrite of it (shown "
      "beside the problem either way)");
  options.preset = command.add_option(
      "--preset", args.preset,
      "Start from a preset: its NAME (a NAME.preset file in the presets folder) or the path of a\n"
      ".preset file; --phrase, --phrase-file, --mimic and --tone replace its parts\n"
      "(docs/presets.md)");
  options.preset_dir =
      command
          .add_option("--preset-dir", args.preset_dir,
                      "The presets folder (default: $COLORPHRASE_PRESET_DIR, else " +
                          installed_preset_folder() + ")")
          ->type_name("DIR");
  return options;
}

// An empty --phrase still counts as a phrase, so whether it was given is taken from the parse.
inline void record_phrase_given(const adjustment_options& options, adjustment_arguments& args) {
  args.phrase_given = options.phrase->count() > 0;
}

}  // namespace colorphrase::tools
