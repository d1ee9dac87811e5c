// SPDX-License-Identifier: Apache-2.0
// Messages to the scheduler: one line per message on standard error, led by a CUPS prefix.
#pragma once

#include <string_view>

namespace colorphrase::cups {

enum class log_level { debug, info, warning, error };

// Writes `message` with the level's prefix ("DEBUG: ", "INFO: ", ...). A message of several
// lines becomes several prefixed lines, and control characters become '?': texts that come
// from the job (the phrase) could otherwise start a line of their own, and the scheduler acts
// on lines such as "ATTR:" or "PPD:".
void log_message(log_level level, std::string_view message);

// Adds (`on`) or removes a keyword of the printer's printer-state-reasons, which the queue shows
// (`lpstat -l -p`). A keyword ending in "-warning" is shown as a warning.
void set_printer_state_reason(std::string_view keyword, bool on);

// The reason this filter sets while the last job's phrase was not fully understood.
inline constexpr const char* phrase_state_reason = "colorphrase-phrase-warning";

}  // namespace colorphrase::cups
