// SPDX-License-Identifier: Apache-2.0
// The phrase assistant: one rewrite of a whole phrase text in which every sentence is understood,
// with each change and its reason, or a plain statement that none was found.
//
// The library's grammar stays as it is; the assistant only helps people write it. It reads the
// way people type ("Make the reds warmer!", "brighten the shadows a bit", "reds, greens and blues
// more vivid") through fixed tables of synonyms and patterns (assistant_tables.h), never guesses
// where a word could mean two things, and offers a rewrite only after the library's own sentence
// loop has read it as exactly the rules the assistant meant.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/core_interface.h"

namespace colorphrase::tools {

// One change of a rewrite: `from` (as the user wrote it, possibly empty for an insertion)
// became `to` (possibly empty for a word left out), for `reason`.
struct rewrite_change {
  std::string from;
  std::string to;
  std::string reason;
};

enum class rewrite_outcome {
  already_understood,  // the library reads the whole text and every sentence makes a rule
  rewritten,           // `text` is the rewrite, `changes` lists what changed
  not_found,           // no rewrite: `reason` says why
};

struct phrase_rewrite {
  rewrite_outcome outcome = rewrite_outcome::not_found;
  std::string text;  // the whole rewritten text, when rewritten
  std::vector<rewrite_change> changes;
  std::string reason;  // why no rewrite was found, when not_found

  bool found() const { return outcome == rewrite_outcome::rewritten; }
};

// Deterministic: the same text always gives the same result. Never throws.
phrase_rewrite rewrite_phrase(std::string_view text);

// One rule as the library reads it: its four words (qualifier "all" where none was given) and
// its signed strength.
struct read_rule {
  canonical_word qualifier, color_class, amount, effect;
  float strength;
  bool operator==(const read_rule&) const = default;
};

// What the library's sentence loop makes of a text. `understood`: the whole text was read and
// every sentence made a rule (stray full stops aside).
struct library_reading {
  bool understood = false;
  std::vector<read_rule> rules;
};
library_reading read_with_library(std::string_view text);

// "from" -> "to" (reason), or "\"the\" left out (reason)", for one line of a listing.
std::string describe_change(const rewrite_change& change);

// For people: "rewrite: TEXT" and one line per change below it, indented by two spaces, or
// "no rewrite: REASON"; nothing when the text was already understood. Every line starts with
// `prefix` and ends in a newline.
std::string format_rewrite_text(const phrase_rewrite& rewrite, const std::string& prefix = "");

class json_writer;
// For programs: the members "rewrite" (the whole text, or null when the text was already
// understood or none was found), "rewrite_changes" (objects with "from", "to" and "reason") and,
// when none was found, "rewrite_reason" (otherwise null), written into the open object.
void write_rewrite_json(json_writer& json, const phrase_rewrite& rewrite);

}  // namespace colorphrase::tools
