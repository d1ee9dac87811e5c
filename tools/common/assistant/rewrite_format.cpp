// SPDX-License-Identifier: Apache-2.0
// The rewrite shown to people (terminal-safe) and to programs (JSON members).
#include "assistant/phrase_assistant.h"

#include "common/json_writer.h"
#include "common/terminal_text.h"

namespace colorphrase::tools {

// The order of the tests decides: an empty `from` is an insertion, then an empty `to` is a
// removal. From "the" to "" with reason R gives: "the" left out (R).
std::string describe_change(const rewrite_change& change) {
  if (change.from.empty()) return "\"" + change.to + "\" added (" + change.reason + ")";
  if (change.to.empty()) return "\"" + change.from + "\" left out (" + change.reason + ")";
  return "\"" + change.from + "\" -> \"" + change.to + "\" (" + change.reason + ")";
}

// The filter runs over the finished string, so the prefix, the user's own words and the reasons
// all pass through it.
std::string format_rewrite_text(const phrase_rewrite& rewrite, const std::string& prefix) {
  switch (rewrite.outcome) {
    case rewrite_outcome::already_understood:
      return "";
    case rewrite_outcome::not_found:
      return terminal_safe(prefix + "no rewrite: " + rewrite.reason + "\n");
    case rewrite_outcome::rewritten:
      break;
  }
  std::string out = prefix + "rewrite: " + rewrite.text + "\n";
  for (const auto& change : rewrite.changes) out += prefix + "  " + describe_change(change) + "\n";
  return terminal_safe(out);
}

// Writes all three members whatever the outcome. A null "rewrite" alone is ambiguous: with a null
// "rewrite_reason" the text was already understood, with a string there no rewrite was found. The
// caller must have an object open and closes it afterwards.
void write_rewrite_json(json_writer& json, const phrase_rewrite& rewrite) {
  json.key("rewrite");
  if (rewrite.found())
    json.string(rewrite.text);
  else
    json.null();
  json.key("rewrite_changes");
  json.begin_array();
  for (const auto& change : rewrite.changes) {
    // Each change is one object on a line of its own; an empty `from` or `to` is written as an
    // empty string, not as null.
    json.begin_object(json_writer::layout::one_line);
    json.key("from");
    json.string(change.from);
    json.key("to");
    json.string(change.to);
    json.key("reason");
    json.string(change.reason);
    json.end_object();
  }
  json.end_array();
  json.key("rewrite_reason");
  if (rewrite.outcome == rewrite_outcome::not_found)
    json.string(rewrite.reason);
  else
    json.null();
}

}  // namespace colorphrase::tools
