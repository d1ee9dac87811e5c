// SPDX-License-Identifier: Apache-2.0
#include "common/copy_as.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "common/number_list.h"

namespace colorphrase::tools {

namespace {

// The numbers as the shortest decimals that read back as the same floats.
std::string number_text(const std::vector<float>& numbers, const char* between) {
  std::string text;
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) text += between;
    text += shortest_decimal(numbers[i]);
  }
  return text;
}

// A print option's value holds no line breaks or other control characters: each run of them
// becomes one space, which the sentence loop passes over as it does the characters themselves.
std::string one_line(std::string_view text) {
  std::string line;
  bool in_run = false;
  for (const char c : text) {
    const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    if (control && !in_run) line += ' ';
    if (!control) line += c;
    in_run = control;
  }
  return line;
}

// name="value" as CUPS and PAPPL read options: a backslash keeps the next character as it is.
std::string quoted_option(const char* name, std::string_view value) {
  std::string option = std::string(name) + "=\"";
  for (const char c : value) {
    if (c == '"' || c == '\\') option += '\\';
    option += c;
  }
  return option + "\"";
}

// The options of a print job, each as `-o WORD`.
std::string print_options(const adjustment_inputs& inputs) {
  std::string options;
  if (inputs.phrase)
    options += " -o " + shell_word(quoted_option("colorphrase-text", one_line(*inputs.phrase)));
  if (inputs.tone) options += " -o colorphrase-tone=" + number_text(*inputs.tone, ",");
  if (inputs.mimic) options += " -o colorphrase-mimic=" + number_text(*inputs.mimic, ",");
  return options;
}

// A Python string literal: quotes, backslashes and control characters escaped, the rest (UTF-8
// included) as it is.
std::string python_string(std::string_view text) {
  std::string literal = "'";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\'' || c == '\\') {
      literal += '\\';
      literal += c;
    } else if (c == '\n') {
      literal += "\\n";
    } else if (byte < 0x20 || byte == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      literal += escape;
    } else {
      literal += c;
    }
  }
  return literal + "'";
}

std::string output_name(std::string_view image_name) {
  const std::string stem = std::filesystem::path(std::string(image_name)).stem().string();
  return (stem.empty() ? std::string("image") : stem) + "-colorphrase.png";
}

}  // namespace

std::string shell_word(std::string_view text) {
  bool plain = !text.empty();
  for (const char c : text) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.' || c == '/' || c == ',' || c == '=' ||
                      c == '+' || c == ':';
    plain = plain && safe;
  }
  if (plain) return std::string(text);
  std::string word = "'";
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

copy_texts copy_as(const adjustment_inputs& inputs, std::string_view image_name) {
  const std::string in = shell_word(image_name);
  const std::string out = output_name(image_name);
  copy_texts texts;

  texts.apply = "colorphrase apply " + in + " " + shell_word(out);
  if (inputs.phrase) texts.apply += " --phrase " + shell_word(*inputs.phrase);
  if (inputs.tone) texts.apply += " --tone " + number_text(*inputs.tone, ",");
  if (inputs.mimic) texts.apply += " --mimic " + number_text(*inputs.mimic, ",");

  texts.lp = "lp" + print_options(inputs) + " " + in;
  texts.printer_app =
      "colorphrase-printer-app submit -d PRINTER" + print_options(inputs) + " " + in;

  std::string arguments;
  if (inputs.phrase) arguments += "phrase=" + python_string(*inputs.phrase);
  if (inputs.tone)
    arguments += (arguments.empty() ? "" : ", ") + std::string("tone=(") +
                 number_text(*inputs.tone, ", ") + ")";
  if (inputs.mimic)
    arguments += (arguments.empty() ? "" : ", ") + std::string("mimic=(") +
                 number_text(*inputs.mimic, ", ") + ")";
  texts.python = "import colorphrase\nfrom colorphrase.files import apply_file\n\napply_file(" +
                 python_string(image_name) + ", " + python_string(out) +
                 ", colorphrase.Adjustment(" + arguments + "))\n";
  return texts;
}

}  // namespace colorphrase::tools
