// SPDX-License-Identifier: Apache-2.0
// What a job tells the log and its client: log lines under the job, and the job-state-message
// an IPP client reads.
#pragma once

#include <pappl/pappl.h>

#include <string>

#include "phrase_limits.h"

namespace colorphrase::printer_app {

// One log line for `job`. Text from the job (a phrase) is shown with control characters
// escaped, so it cannot start a line of its own in the log.
void log_job(pappl_job_t* job, pappl_loglevel_t level, const std::string& message);

// What the CUPS filter says about a phrase, as log lines: a warning when it was cut, an info line
// with the rule count, and when it is not fully understood a warning with where reading stopped
// and the phrase assistant's rewrite. That warning is also the job's state message, and the job
// gets the reason warnings-detected.
void report_phrase(pappl_job_t* job, const cups::capped_phrase& phrase, const std::string& source);

}  // namespace colorphrase::printer_app
