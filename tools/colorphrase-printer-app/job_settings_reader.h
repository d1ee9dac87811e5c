// SPDX-License-Identifier: Apache-2.0
// The colour settings of one job: its own attributes first, then the queue's defaults.
//
// Two things of the framework decide where each value is read. The options it hands to a
// driver cut text at 1023 bytes and put a backslash before `"` and `[`, so every value is read
// from the job attribute itself, which holds the text as sent. And a queue's default for one of
// these attributes never reaches a job, so it is looked up in the printer's attributes here.
#pragma once

#include <pappl/pappl.h>

#include <string>

#include "job_settings.h"

namespace colorphrase::printer_app {

// For each part (phrase, tone settings, mimic block) the first of these that has it wins: the
// job's colorphrase-text, -tone and -mimic, the job's colorphrase-preset, the queue's defaults of
// the three, the queue's default preset (presets read from `preset_folder`). A job whose preset
// is "none" takes nothing from the queue. The others that had the part are reported as the CUPS
// filter reports them: a warning when the job named it, a note for a queue default. Bad tone or
// mimic numbers and a preset that cannot be read are errors (the job's pages then pass through
// unchanged).
cups::settings_report read_job_settings(pappl_job_t* job, const std::string& preset_folder);

}  // namespace colorphrase::printer_app
