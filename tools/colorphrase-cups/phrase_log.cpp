// SPDX-License-Identifier: Apache-2.0
#include "phrase_log.h"

#include "common/phrase_diagnostics.h"
#include "common/phrase_warning.h"
#include "filter_log.h"

namespace colorphrase::cups {

// Explains the phrase as it stands after the cut and spreads the result over the log levels. Each
// call either sets or clears the printer-state reason, so one left by an earlier job does not
// outlast a phrase that is understood.
void log_phrase(const capped_phrase& phrase, const std::string& source) {
  if (phrase.cut) {
    log_message(log_level::warning, cut_warning(phrase, source));
  }
  log_message(log_level::debug, "phrase from " + source + ": " + phrase.text);
  const auto explanation = tools::explain_phrase(phrase.text);
  const std::string summary = tools::summarize_explanation(explanation);
  log_message(log_level::info, "phrase: " + summary);
  if (explanation.ok()) {
    // A cut phrase also gets here if the sentences kept are understood; the cut alone does not set
    // the reason.
    set_printer_state_reason(phrase_state_reason, false);
    return;
  }
  log_message(log_level::warning, tools::phrase_warning(source, phrase.text, summary));
  for (const auto& caret_line : explanation.caret_lines) {
    log_message(log_level::debug, "phrase: " + caret_line);
  }
  set_printer_state_reason(phrase_state_reason, true);
}

}  // namespace colorphrase::cups
