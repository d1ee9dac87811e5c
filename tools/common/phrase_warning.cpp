// SPDX-License-Identifier: Apache-2.0
#include "phrase_warning.h"

#include "assistant/phrase_assistant.h"

namespace colorphrase::tools {

// Joins the source, the summary and the outcome of rewrite_phrase into one line; a rewrite that
// was found wins over a reason, and with neither the line ends after the summary.
std::string phrase_warning(const std::string& source, const std::string& text,
                           const std::string& summary) {
  std::string warning = source + " not fully understood: " + summary;
  const auto rewrite = rewrite_phrase(text);
  if (rewrite.found()) {
    warning += "; would be understood as: " + rewrite.text;
  } else if (!rewrite.reason.empty()) {
    warning += "; no rewrite found (" + rewrite.reason + ")";
  }
  return warning;
}

}  // namespace colorphrase::tools
