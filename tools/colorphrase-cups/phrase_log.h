// SPDX-License-Identifier: Apache-2.0
// What the filter tells the scheduler about a job's phrase.
#pragma once

#include <string>

#include "phrase_limits.h"

namespace colorphrase::cups {

// One INFO line (the printer's status message) with the rule count; when the phrase is not fully
// understood, a WARNING line (seen at the default LogLevel) with where reading stopped and the
// rewrite that would be understood, the caret display as DEBUG lines, and the printer-state
// reason set; when it is, the reason cleared. `source` names where the phrase came from.
void log_phrase(const capped_phrase& phrase, const std::string& source);

}  // namespace colorphrase::cups
