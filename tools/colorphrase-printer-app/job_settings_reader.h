// SPDX-License-Identifier: Apache-2.0
// The colour settings of one job: its own attributes first, then the queue's defaults.
//
// Two things of the framework decide where each value is read. The options it hands to a
// driver cut text at 1023 bytes and put a backslash before `"` and `[`, so the phrase is read
// from the job attribute itself, which holds the text as sent. And a queue's default for one of
// these attributes never reaches a job, so it is looked up in the printer's attributes here.
#pragma once

#include <pappl/pappl.h>

#include "job_settings.h"
#include "preset_list.h"

namespace colorphrase::printer_app {

// Of the phrases, the job's colorphrase-text wins over its preset, which wins over the queue's
// default text, which wins over the queue's default preset; a job whose preset is "none" takes
// no phrase from the queue. A phrase left out because another won is named in the warnings, as
// is a preset the queue does not know. Bad tone or mimic numbers are errors (the job's pages
// then pass through unchanged).
cups::settings_report read_job_settings(pappl_job_t* job, const preset_list& presets);

}  // namespace colorphrase::printer_app
