// SPDX-License-Identifier: Apache-2.0
#include "adjustment_inputs.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "assistant/phrase_assistant.h"
#include "bounded_read.h"
#include "error_printer.h"
#include "number_list.h"
#include "number_ranges.h"
#include "phrase_diagnostics.h"
#include "preset_file.h"
#include "terminal_text.h"

namespace colorphrase::tools {

namespace fs = std::filesystem;

namespace {

// The phrase in quotes for a message, its end left out past 60 bytes.
std::string quoted_phrase(const std::string& phrase) {
  // Only the message is shortened: 60 bytes are shown whole, while 61 become the first 60 and
  // three dots.
  constexpr size_t shown = 60;
  return "\"" + (phrase.size() <= shown ? phrase : phrase.substr(0, shown) + "...") + "\"";
}

}  // namespace

std::optional<std::string> read_text_file(const std::string& path, std::string* error) {
  return read_bounded(path, option_file_limit, error);
}

std::string strip_comments(const std::string& text) {
  std::string out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // There is no escape for '#', so it always starts a comment, also after numbers: "0.5 1 #
    // warm" leaves "0.5 1 ".
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    // A line that was all comment stays as an empty line, so line positions are kept. The last
    // line gains a newline if it had none.
    out += line + "\n";
  }
  return out;
}

bool is_number_fragment(const std::string& token) {
  if (token.empty()) return false;
  // The first character rules out most file names cheaply. A name such as "2-warm.txt" gets past
  // it, and is then a fragment only if it parses as a list below.
  const char c = token[0];
  if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' ||
        c == ','))
    return false;
  // Any count will do here; the option's own parse checks the count.
  std::string error;
  // Trying every length lets a list of the wrong length still count as numbers, so load_numbers
  // can complain about its count instead of looking for a file.
  for (size_t count = 1; count <= mimic_count; ++count)
    if (parse_number_list(token, count, &error)) return true;
  return false;
}

std::optional<std::vector<float>> load_numbers(const std::string& value, size_t count,
                                               const char* option, number_lookup lookup,
                                               std::string* error) {
  // Kept apart from error because a failed parse is not yet a failure here: the value may still
  // name a file.
  std::string reason;
  std::error_code ec;
  bool from_file = false;
  if (lookup == number_lookup::numbers_then_file) {
    // Numbers win over a file of the same name in this mode.
    if (auto numbers = parse_number_list(value, count, &reason)) return numbers;
    // The overload with an error code does not throw; a path that cannot be examined counts as not
    // existing.
    from_file = fs::exists(value, ec);
    if (!from_file) {
      *error = std::string(option) + " " + value + ": " + reason;
      return std::nullopt;
    }
  } else {
    // A value that looks like numbers is never opened as a file, even if one has that name. Three
    // numbers given for --tone therefore report the wrong count.
    from_file = !is_number_fragment(value) && fs::exists(value, ec);
    if (!from_file) {
      auto numbers = parse_number_list(value, count, &reason);
      if (!numbers) {
        // Only a mimic value that does not look like numbers gets the "no such file" wording;
        // other refusals name the option and the parser's reason.
        if (!is_number_fragment(value) && count == mimic_count)
          *error =
              value + ": no such file, and not a list of " + std::to_string(count) + " numbers";
        else
          *error = std::string(option) + ": " + reason;
      }
      // Covers both outcomes: the parsed numbers, or nullopt with the error set just above.
      return numbers;
    }
  }
  // read_text_file has already put the path and reason in error when this fails.
  auto contents = read_text_file(value, error);
  if (!contents) return std::nullopt;
  auto numbers = parse_number_list(strip_comments(*contents), count, &reason);
  if (!numbers) *error = value + ": " + reason;
  return numbers;
}

prepared_pass prepare_pass(const adjustment_inputs& inputs) {
  // A null pointer marks an absent part, while an empty phrase is still passed as an empty text.
  // The pointers lead into inputs, which must therefore stay unchanged as well as alive.
  const char* text = inputs.phrase ? inputs.phrase->c_str() : nullptr;
  return prepared_pass(inputs.mimic ? inputs.mimic->data() : nullptr,
                       inputs.tone ? inputs.tone->data() : nullptr,
                       inputs.phrase ? &text : nullptr);
}

namespace {

// The preset's parts, each to be replaced by the option of the same part when that is given.
bool read_preset_inputs(const adjustment_arguments& args, adjustment_inputs& inputs,
                        std::string* error, std::vector<std::string>* notes) {
  preset_error why;
  auto found = find_preset(args.preset, preset_folder(args.preset_dir), &why);
  if (!found) {
    *error = "--preset " + args.preset + ": " + why.message;
    return false;
  }
  // Only writes the note. The replacing itself happens in read_adjustment_inputs, once the
  // preset's parts are in place.
  const auto replaced = [&](bool has, bool given, const char* option, const char* part) {
    if (has && given && notes != nullptr)
      notes->push_back(std::string(option) + " replaces the " + part + " of preset " + found->name);
  };
  // The file is named ahead of the text when both are set, matching the order in which
  // read_adjustment_inputs picks the phrase.
  replaced(found->phrase.has_value(), !args.phrase_file.empty() || args.phrase_given,
           args.phrase_file.empty() ? "--phrase" : "--phrase-file", "phrase");
  replaced(found->mimic.has_value(), !args.mimic.empty(), "--mimic", "mimic block");
  replaced(found->tone.has_value(), !args.tone.empty(), "--tone", "tone settings");
  inputs.phrase = std::move(found->phrase);
  inputs.mimic = std::move(found->mimic);
  inputs.tone = std::move(found->tone);
  return true;
}

}  // namespace

std::optional<adjustment_inputs> read_adjustment_inputs(const adjustment_arguments& args,
                                                        number_lookup lookup, std::string* error,
                                                        std::vector<std::string>* notes) {
  adjustment_inputs inputs;
  // The preset goes first so that the options below can overwrite its parts one by one.
  if (!args.preset.empty() && !read_preset_inputs(args, inputs, error, notes)) return std::nullopt;
  if (!args.phrase_file.empty()) {
    // The assignment replaces the preset's phrase even when the read fails, and the call then
    // ends: an unreadable file never falls back to the preset.
    if (!(inputs.phrase = read_text_file(args.phrase_file, error))) return std::nullopt;
  } else if (args.phrase_given) {
    inputs.phrase = args.phrase;
  }
  // An empty value means the option was not given, for --tone too. Only the phrase has a flag of
  // its own to tell empty from absent.
  if (!args.mimic.empty() &&
      !(inputs.mimic = load_numbers(args.mimic, mimic_count, "--mimic", lookup, error)))
    return std::nullopt;
  if (!args.tone.empty() &&
      !(inputs.tone = load_numbers(args.tone, tone_count, "--tone", lookup, error)))
    return std::nullopt;
  return inputs;
}

std::optional<adjustment_inputs> load_adjustment(const adjustment_arguments& args,
                                                 number_lookup lookup, const char* program,
                                                 bool strict, bool quiet) {
  std::string error;
  std::vector<std::string> notes;
  auto inputs = read_adjustment_inputs(args, lookup, &error, &notes);
  // Errors are printed even when quiet is set; quiet silences only notes and warnings.
  if (!inputs) {
    print_error(error, program);
    return std::nullopt;
  }
  if (!quiet)
    for (const auto& note : notes) print_note(note, program);
  // Without strict, each problem is only reported and the pass goes on; with strict, the first one
  // ends it.
  for (const std::string& problem : numbers_out_of_range(inputs->tone, inputs->mimic)) {
    if (strict) {
      print_error(problem + " (--strict)", program);
      return std::nullopt;
    }
    if (!quiet) print_warning(problem, program);
  }
  // Numbers alone make a complete adjustment, and everything below concerns the phrase.
  if (!inputs->phrase) return inputs;
  // The library reads a phrase up to its first NUL; what follows would be lost without a word.
  if (const size_t nul = inputs->phrase->find('\0'); nul != std::string::npos) {
    // find counts from 0 and the message from 1: a NUL right after "Make" is at index 4 and
    // reported as byte 5.
    const std::string problem =
        args.phrase_file + ": byte " + std::to_string(nul + 1) + " is a NUL; the phrase ends there";
    if (strict) {
      print_error(problem + " (--strict)", program);
      return std::nullopt;
    }
    // The count needs the full size, so it is printed before the cut. Eight bytes with the NUL at
    // index 4 leave 8 - 4 - 1 = 3 unread.
    if (!quiet)
      std::fprintf(stderr, "%s: warning: %s, and the %zu bytes after it are not read\n", program,
                   terminal_safe(problem).c_str(), inputs->phrase->size() - nul - 1);
    // From here on the explanation, the rewrite and the returned phrase all see the same shortened
    // text.
    inputs->phrase->resize(nul);
  }
  const phrase_explanation explanation = explain_phrase(*inputs->phrase);
  if (explanation.ok() && explanation.rule_count > 0) return inputs;
  if (explanation.ok()) {  // understood, yet nothing to do: an empty or blank text
    const std::string problem =
        "the phrase " + quoted_phrase(*inputs->phrase) + " makes no rule: it changes no colour";
    if (strict) {
      print_error(problem + " (--strict)", program);
      return std::nullopt;
    }
    if (!quiet) print_warning(problem, program);
    return inputs;
  }
  const phrase_rewrite rewrite = rewrite_phrase(*inputs->phrase);
  const std::string warning = std::string(program) + ": warning: ";
  // Tested before strict, so a phrase with a usable rewrite is accepted even under strict when
  // --rewrite was given. With no rewrite found, the flag changes nothing and the cases below
  // apply.
  if (args.use_rewrite && rewrite.found()) {
    if (!quiet) {
      std::fputs(format_problems_text(explanation, warning).c_str(), stderr);
      std::fputs(format_rewrite_text(rewrite, warning).c_str(), stderr);
      print_note("the rewrite is used in place of the phrase (--rewrite)", program);
    }
    inputs->phrase = rewrite.text;
    return inputs;
  }
  if (strict) {
    print_error(
        "the phrase was not fully understood (--strict): " + summarize_explanation(explanation),
        program);
    std::fputs(format_problems_text(explanation, "  ").c_str(), stderr);
    std::fputs(format_rewrite_text(rewrite, "  ").c_str(), stderr);
    if (rewrite.found()) std::fputs("  (--rewrite uses the rewrite)\n", stderr);
    return std::nullopt;
  }
  if (!quiet) {
    std::fputs(format_problems_text(explanation, warning).c_str(), stderr);
    std::fputs(format_rewrite_text(rewrite, warning).c_str(), stderr);
    // A phrase with problems may still yield rules from the sentences that were understood, so the
    // case of no rule at all gets its own warning.
    if (explanation.rule_count == 0)
      print_warning(
          "the phrase " + quoted_phrase(*inputs->phrase) + " makes no rule: it changes no colour",
          program);
    // A rewrite found at this point means --rewrite was not given, since the branch above returns
    // otherwise.
    if (rewrite.found())
      print_note("the phrase is used as written; --rewrite uses the rewrite", program);
  }
  return inputs;
}

}  // namespace colorphrase::tools
