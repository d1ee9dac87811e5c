// SPDX-License-Identifier: Apache-2.0
// The explain formatters on any bytes as the phrase, as `colorphrase explain` shows them: the
// JSON must be one strict JSON object (the parser refuses control characters, overlong forms,
// surrogates and code points past U+10FFFF) whose "text" reads back as the phrase itself when
// the phrase is valid UTF-8; every text display must be strict UTF-8 with no control character
// but newline and tab, and terminal_safe leaves text that is already safe unchanged.
//
// The JSON parser and UTF-8 checker are nlohmann::json's, not the tools' own decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "explanation_format.h"
#include "json_writer.h"
#include "phrase_explanation.h"
#include "terminal_text.h"

using namespace colorphrase::tools;

namespace {

// Valid UTF-8 by the RFC 3629 table: nlohmann's serializer refuses anything else.
bool is_strict_utf8(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

// A terminal could act on it: a C0 control but newline and tab, DEL, or a C1 control (U+0080 to
// U+009F, written C2 80 to C2 9F).
bool has_control(std::string_view text, bool newlines_allowed) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n' && newlines_allowed) continue;
    if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7f) return true;
    if (byte == '\n') return true;
    if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f)
      return true;
  }
  return false;
}

void check_shown(const std::string& text, bool newlines_allowed) {
  if (!is_strict_utf8(text) || has_control(text, newlines_allowed)) std::abort();
}

nlohmann::json parse_strict(const std::string& document) {
  if (document.empty() || document.back() != '\n') std::abort();
  try {
    return nlohmann::json::parse(document);
  } catch (const nlohmann::json::parse_error&) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const bool valid = is_strict_utf8(text);

  // The writer on its own: any bytes become one JSON string; valid UTF-8 comes back unchanged.
  json_writer writer;
  writer.string(text);
  const nlohmann::json string_value = parse_strict(writer.finish());
  if (!string_value.is_string()) std::abort();
  if (valid && string_value.get<std::string>() != text) std::abort();

  // terminal_safe: always safe to show; safe text is left as it was.
  const std::string safe = terminal_safe(text);
  check_shown(safe, true);
  if (valid && !has_control(text, true) && safe != text) std::abort();

  // The whole explanation, as explain and explain --json print it. The library reads the phrase
  // up to its zero, as the pass does.
  const std::string phrase = text.substr(0, text.find('\0'));
  const phrase_explanation explanation = explain_phrase(phrase);

  const nlohmann::json document = parse_strict(format_explanation_json(explanation));
  if (!document.is_object() || !document.contains("text") || !document["text"].is_string())
    std::abort();
  if (is_strict_utf8(phrase) && document["text"].get<std::string>() != phrase) std::abort();
  if (!document["sentences"].is_array() ||
      document["sentences"].size() != explanation.sentences.size())
    std::abort();

  check_shown(format_explanation_text(explanation), true);
  check_shown(format_problems_text(explanation, "warning: "), true);
  check_shown(summarize_explanation(explanation), false);
  for (const std::string& line : explanation.caret_lines) check_shown(line, false);
  const size_t offset = size == 0 ? 0 : data[0] % (phrase.size() + 1);
  for (const std::string& line : caret_display(phrase, offset)) check_shown(line, false);
  return 0;
}
