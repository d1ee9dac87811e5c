// colorphrase: see what a phrase does to an image before it reaches paper.
#include <unistd.h>
#include <vips/vips.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apply_file.h"
#include "common/adjustment_options.h"
#include "common/atomic_file.h"
#include "common/number_list.h"
#include "common/phrase_diagnostics.h"
#include "demo.h"
#include "image_saving.h"
#include "lut/lut_command.h"
#include "phrase/phrase_lists.h"
#include "pipeline/prepared_pass.h"
#include "vips_support.h"

namespace fs = std::filesystem;
using namespace colorphrase;
using namespace colorphrase::tools;

namespace {

void print_error(const std::string& message) {
  std::fprintf(stderr, "colorphrase: error: %s\n", message.c_str());
}
void print_note(const std::string& message) {
  std::fprintf(stderr, "colorphrase: note: %s\n", message.c_str());
}

size_t count_numbers(const std::string& token) {
  for (size_t count = 1; count <= mimic_count; ++count)
    if (parse_number_list(token, count, nullptr)) return count;
  return 0;
}

// "--tone -0.2 0 0 0 0 0" and "--mimic 0 1 0 0 ..." become "--tone=-0.2,0,..." so that negative
// numbers are not taken for options and several words make one value.
std::vector<std::string> join_number_arguments(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::vector<std::string> out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const size_t wanted = arg == "--tone" ? tone_count : arg == "--mimic" ? mimic_count : 0;
    if (wanted == 0 || i + 1 >= args.size() || !is_number_fragment(args[i + 1])) {
      out.push_back(arg);
      continue;
    }
    std::string joined;
    size_t have = 0;
    while (i + 1 < args.size() && have < wanted && is_number_fragment(args[i + 1])) {
      if (!joined.empty()) joined += ' ';
      joined += args[++i];
      have += count_numbers(args[i]);
    }
    out.push_back(arg + "=" + joined);
  }
  return out;
}

// ---- apply -------------------------------------------------------------------------------------

struct apply_arguments {
  std::vector<std::string> files;
  adjustment_arguments adjustment;
  int threads = 0;
  bool strict = false;
  bool quiet = false;
  bool in_place = false;
  std::string out_dir;
  std::string format;
};

int run_apply(const apply_arguments& args) {
  const bool batch = !args.out_dir.empty();
  if (!batch && args.files.size() != 2) {
    print_error("apply takes INPUT OUTPUT, or INPUT... --out-dir DIR (see --help)");
    return exit_usage;
  }
  if (!batch && !args.format.empty()) {
    print_error("--format goes with --out-dir; a single OUTPUT names its format by its suffix");
    return exit_usage;
  }

  // Phrase problems are shown before any pixel is touched.
  const auto inputs = load_adjustment(args.adjustment, number_lookup::file_unless_numbers,
                                      "colorphrase", args.strict, args.quiet);
  if (!inputs) return exit_usage;
  const auto& [phrase, mimic, tone] = *inputs;

  // Inputs and outputs, all checked before the first file is processed.
  std::vector<std::pair<std::string, std::string>> jobs;
  if (batch) {
    if (!args.format.empty()) {
      const std::string probe =
          "x." + (args.format[0] == '.' ? args.format.substr(1) : args.format);
      if (!can_save(probe)) {
        print_error("--format " + args.format + ": not a format libvips writes");
        return exit_usage;
      }
    }
    std::error_code ec;
    fs::create_directories(args.out_dir, ec);
    if (!fs::is_directory(args.out_dir)) {
      print_error(args.out_dir + ": cannot create the output directory" +
                  (ec ? ": " + ec.message() : ""));
      return exit_output;
    }
    for (const auto& input : args.files) {
      fs::path name = fs::path(input).filename();
      if (!args.format.empty())
        name.replace_extension(args.format[0] == '.' ? args.format : "." + args.format);
      jobs.emplace_back(input, (fs::path(args.out_dir) / name).string());
    }
  } else {
    jobs.emplace_back(args.files[0], args.files[1]);
  }

  if (args.threads > 0) vips_concurrency_set(args.threads);
  const char* text = phrase ? phrase->c_str() : nullptr;
  prepared_pass pass(mimic ? mimic->data() : nullptr, tone ? tone->data() : nullptr,
                     phrase ? &text : nullptr);

  apply_options options;
  options.pass = &pass;
  options.progress = !args.quiet && ::isatty(STDERR_FILENO);
  options.in_place = args.in_place;

  int worst = exit_ok;
  size_t failures = 0;
  std::set<std::string> written;
  for (const auto& [input, output] : jobs) {
    apply_result result;
    if (!written.insert(fs::absolute(output).lexically_normal().string()).second) {
      result.code = exit_output;
      result.error = output + ": written already by an earlier input of the same name";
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
  if (batch && failures > 0)
    print_error(std::to_string(failures) + " of " + std::to_string(jobs.size()) + " files failed");
  return worst;
}

// ---- explain -----------------------------------------------------------------------------------

int run_explain(const std::vector<std::string>& words, const std::string& file, bool json) {
  std::string phrase;
  for (const auto& word : words) phrase += (phrase.empty() ? "" : " ") + word;
  if (!phrase.empty() && !file.empty()) {
    print_error("give the phrase as TEXT or with --phrase-file, not both");
    return exit_usage;
  }
  if (words.empty() && file.empty()) {
    print_error("explain needs a phrase: colorphrase explain \"Make reds more vivid.\"");
    return exit_usage;
  }
  std::string error;
  const auto text =
      file.empty() ? std::optional<std::string>(phrase) : read_text_file(file, &error);
  if (!text) {
    print_error(error);
    return exit_usage;
  }
  const phrase_explanation explanation = explain_phrase(*text);
  std::fputs(
      (json ? format_explanation_json(explanation) : format_explanation_text(explanation)).c_str(),
      stdout);
  return explanation.ok() ? exit_ok : exit_usage;
}

// ---- vocabulary --------------------------------------------------------------------------------

int run_vocabulary(bool json) {
  struct section {
    word_category category;
    const char* note;
  };
  const section sections[] = {
      {category_verb, "optional; carries no meaning"},
      {category_qualifier,
       "optional; without one, \"all\" applies. A lone \".\" or \":\" here also reads as \"all\""},
      {category_color_class, "which colours the sentence concerns"},
      {category_amount, "how strongly, and which way"},
      {category_effect, "what happens to those colours"},
  };
  if (json) {
    std::string out = "{";
    bool first_section = true;
    for (const auto& s : sections) {
      out += first_section ? "\n  \"" : ",\n  \"";
      first_section = false;
      out += std::string(category_name(s.category)) + "\": [";
      bool first = true;
      for (const phrase_entry& entry : phrases_of(s.category)) {
        out += first ? "\n    " : ",\n    ";
        first = false;
        out += std::string("{\"phrase\": \"") + entry.phrase + "\", \"word\": \"" +
               describe_word(entry.word).text + "\"}";
      }
      out += "\n  ]";
    }
    out += "\n}\n";
    std::fputs(out.c_str(), stdout);
    return exit_ok;
  }
  std::printf(
      "A sentence is: [verb] [qualifier] colour-class amount effect, in this order, e.g.\n"
      "  Make dark reds a lot more vivid.\n"
      "Words are matched exactly and in lower case (only the verb may be \"Make\"); each ends\n"
      "with a blank, '.' or ':'. Phrases of several words take single spaces.\n"
      "Each phrase is shown with the canonical word it yields, unless it is that word.\n");
  for (const auto& s : sections) {
    std::printf("\n%s (%s)\n", category_name(s.category), s.note);
    for (const phrase_entry& entry : phrases_of(s.category)) {
      if (*entry.phrase == 0) continue;
      const char* word = describe_word(entry.word).text;
      if (std::strcmp(word, entry.phrase) == 0)
        std::printf("  %s\n", entry.phrase);
      else
        std::printf("  %-24s -> %s\n", entry.phrase, word);
    }
  }
  return exit_ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (VIPS_INIT(argv[0]) != 0) {
    std::fprintf(stderr, "colorphrase: error: libvips failed to start: %s\n", vips_error_buffer());
    return exit_usage;
  }
  // Every run reads its files afresh: a cached load would hide a file changed in place.
  vips_cache_set_max(0);
  capture_vips_warnings();
  remove_temporaries_on_signal();

  CLI::App app{"colorphrase: see what a colour phrase does to an image before it reaches paper.",
               "colorphrase"};
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return std::string("colorphrase: error: ") + e.what() + " (see --help)\n";
  });
  app.set_version_flag("--version", std::string("colorphrase ") + COLORPHRASE_VERSION +
                                        " (libvips " + vips_version_string() + ")");
  app.require_subcommand(1);

  apply_arguments apply_args;
  CLI::App* apply = app.add_subcommand(
      "apply",
      "Run images through the colour pass: colorphrase apply INPUT OUTPUT [options], or\n"
      "colorphrase apply INPUT... --out-dir DIR [options]. Exit codes: 0 success, 1 usage or\n"
      "phrase error, 2 input unreadable or unsupported, 3 output not written.");
  apply->add_option("files", apply_args.files, "INPUT OUTPUT, or the inputs of a batch")
      ->required()
      ->type_name("FILE");
  const adjustment_options apply_adjustment = add_adjustment_options(*apply, apply_args.adjustment);
  apply_adjustment.phrase_file->type_name("FILE");
  apply_adjustment.mimic->type_name("FILE|NUMBERS");
  apply_adjustment.tone->type_name("NUMBERS");
  apply->add_option("--threads", apply_args.threads, "Worker threads (default: all cores)")
      ->check(CLI::Range(1, 1024));
  apply->add_flag("--strict", apply_args.strict,
                  "Refuse a phrase that was not fully understood, and write nothing");
  apply->add_flag("--quiet,-q", apply_args.quiet, "No progress bar, notes or warnings");
  apply->add_flag("--in-place", apply_args.in_place, "Allow OUTPUT to be the INPUT file");
  apply->add_option("--out-dir", apply_args.out_dir,
                    "Batch: write each output under DIR with its input's name");
  apply->add_option("--format", apply_args.format,
                    "Batch: write this format (png, jpg, tif, webp, ppm) instead of the input's");

  std::vector<std::string> explain_words;
  std::string explain_file;
  bool explain_json = false;
  CLI::App* explain = app.add_subcommand(
      "explain",
      "Show what the library makes of a phrase, sentence by sentence. Exits 0 only when the whole\n"
      "text was understood and every sentence built a rule.");
  auto* words_option = explain->add_option("text", explain_words, "The phrase text");
  explain->add_option("--phrase-file", explain_file, "Read the phrase from FILE (- for stdin)")
      ->excludes(words_option)
      ->type_name("FILE");
  explain->add_flag("--json", explain_json, "Machine-readable output");

  bool vocabulary_json = false;
  CLI::App* vocabulary =
      app.add_subcommand("vocabulary", "List every phrase the library understands, by category.");
  vocabulary->add_flag("--json", vocabulary_json, "Machine-readable output");

  std::string demo_dir = "demo";
  int demo_threads = 0;
  bool demo_quiet = false;
  CLI::App* demo = app.add_subcommand(
      "demo",
      "Draw a test chart, apply a handful of example phrases to it and write the results with a\n"
      "labelled contact sheet into OUTDIR (default: demo).");
  demo->add_option("outdir", demo_dir, "Output directory");
  demo->add_option("--threads", demo_threads, "Worker threads (default: all cores)")
      ->check(CLI::Range(1, 1024));
  demo->add_flag("--quiet,-q", demo_quiet, "Print only the contact sheet's path");

  const lut_command lut(app);

  if (argc < 2) {
    std::fputs(app.help().c_str(), stderr);
    vips_shutdown();
    return exit_usage;
  }
  const std::string first = argv[1];
  bool known = first[0] == '-';
  std::string names;
  for (const CLI::App* command : app.get_subcommands({})) {
    known = known || first == command->get_name();
    names += (names.empty() ? "" : ", ") + command->get_name();
  }
  if (!known) {
    print_error("unknown command \"" + first + "\"; the commands are " + names + " (see --help)");
    vips_shutdown();
    return exit_usage;
  }
  std::vector<std::string> args = join_number_arguments(argc, argv);
  std::reverse(args.begin(), args.end());  // CLI11 takes a reversed vector
  int code = exit_ok;
  try {
    app.parse(args);
  } catch (const CLI::ParseError& e) {
    code = app.exit(e) == 0 ? exit_ok : exit_usage;
    vips_shutdown();
    return code;
  }

  if (apply->parsed()) {
    record_phrase_given(apply_adjustment, apply_args.adjustment);
    code = run_apply(apply_args);
  } else if (explain->parsed()) {
    code = run_explain(explain_words, explain_file, explain_json);
  } else if (vocabulary->parsed()) {
    code = run_vocabulary(vocabulary_json);
  } else if (demo->parsed()) {
    if (demo_threads > 0) vips_concurrency_set(demo_threads);
    std::string error;
    code = run_demo(demo_dir, demo_quiet, &error);
    if (code != exit_ok) print_error(error);
  } else if (lut.parsed()) {
    code = lut.run();
  }
  vips_shutdown();
  return code;
}
