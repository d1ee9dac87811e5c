// SPDX-License-Identifier: Apache-2.0
#include "job_log.h"

#include "common/phrase_diagnostics.h"
#include "common/phrase_warning.h"
#include "common/terminal_text.h"

namespace colorphrase::printer_app {

void log_job(pappl_job_t* job, pappl_loglevel_t level, const std::string& message) {
  // The line is the format itself, '%' doubled: the framework's formatter puts a backslash
  // before every quote of a "%s" argument, and quoted phrases would read \"like this\".
  std::string line;
  for (const char c : tools::terminal_safe(message)) {
    if (c == '%') line += '%';
    line += c == '\n' || c == '\t' ? ' ' : c;
  }
  // Every '%' of the line is doubled above, so it is a format without conversions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
  papplLogJob(job, level, line.c_str());
#pragma GCC diagnostic pop
}

void report_phrase(pappl_job_t* job, const cups::capped_phrase& phrase, const std::string& source) {
  if (phrase.cut) log_job(job, PAPPL_LOGLEVEL_WARN, cups::cut_warning(phrase, source));
  log_job(job, PAPPL_LOGLEVEL_DEBUG, "phrase from " + source + ": " + phrase.text);
  const auto explanation = tools::explain_phrase(phrase.text);
  const std::string summary = tools::summarize_explanation(explanation);
  log_job(job, PAPPL_LOGLEVEL_INFO, "phrase: " + summary);
  if (explanation.ok()) return;
  const std::string warning = tools::phrase_warning(source, phrase.text, summary);
  log_job(job, PAPPL_LOGLEVEL_WARN, warning);
  for (const auto& caret_line : explanation.caret_lines) {
    log_job(job, PAPPL_LOGLEVEL_DEBUG, "phrase: " + caret_line);
  }
  papplJobSetMessage(job, "%s", tools::terminal_safe(warning).c_str());
  papplJobSetReasons(job, PAPPL_JREASON_WARNINGS_DETECTED, PAPPL_JREASON_NONE);
}

}  // namespace colorphrase::printer_app
