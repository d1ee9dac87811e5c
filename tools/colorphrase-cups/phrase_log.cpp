// SPDX-License-Identifier: Apache-2.0
#include "phrase_log.h"

#include "common/assistant/phrase_assistant.h"
#include "common/phrase_diagnostics.h"
#include "filter_log.h"

namespace colorphrase::cups {

void log_phrase(const capped_phrase& phrase, const std::string& source) {
  if (phrase.cut) {
    log_message(log_level::warning,
                source + " has " + std::to_string(phrase.sentences_in_job) +
                    " sentences; a job may carry " + std::to_string(max_job_sentences) +
                    " sentences and " + std::to_string(max_job_phrase_bytes) +
                    " bytes, so only the first " + std::to_string(phrase.sentences) + " (" +
                    std::to_string(phrase.text.size()) + " bytes) are used");
  }
  log_message(log_level::debug, "phrase from " + source + ": " + phrase.text);
  const auto explanation = tools::explain_phrase(phrase.text);
  const std::string summary = tools::summarize_explanation(explanation);
  log_message(log_level::info, "phrase: " + summary);
  if (explanation.ok()) {
    set_printer_state_reason(phrase_state_reason, false);
    return;
  }
  std::string warning = source + " not fully understood: " + summary;
  const auto rewrite = tools::rewrite_phrase(phrase.text);
  if (rewrite.found()) {
    warning += "; would be understood as: " + rewrite.text;
  } else if (!rewrite.reason.empty()) {
    warning += "; no rewrite found (" + rewrite.reason + ")";
  }
  log_message(log_level::warning, warning);
  for (const auto& caret_line : explanation.caret_lines) {
    log_message(log_level::debug, "phrase: " + caret_line);
  }
  set_printer_state_reason(phrase_state_reason, true);
}

}  // namespace colorphrase::cups
