// SPDX-License-Identifier: Apache-2.0
// An explanation shown to people (safe to print on a terminal) and to programs (JSON).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "phrase_explanation.h"

namespace colorphrase::tools {

// One line per sentence, then, where something went wrong, the caret display and suggestions.
std::string format_explanation_text(const phrase_explanation& explanation);

// Only the problems (sentences without a rule, the caret display, suggestions); empty when ok().
// Lines are prefixed with `prefix` (e.g. "warning: ").
std::string format_problems_text(const phrase_explanation& explanation,
                                 const std::string& prefix = "");

// The same content as one JSON object, ending in a newline.
// It ends with the phrase assistant's "rewrite" (the whole rewritten text, or null when the text
// is already understood or no rewrite was found) and "rewrite_changes".
std::string format_explanation_json(const phrase_explanation& explanation);

// One line for logs, e.g. `2 rules; stopped at offset 5: "the reds..."` or `1 rule; all read`.
std::string summarize_explanation(const phrase_explanation& explanation);

// The line of `text` holding byte `offset`, and a caret under that byte; long lines are cut
// around it. Both lines are terminal-safe, the caret counted in the characters shown.
std::vector<std::string> caret_display(const std::string& text, size_t offset);

// A strength as people read it: six significant digits ("0.12", not "0.120000005").
std::string format_strength(float strength);

}  // namespace colorphrase::tools
