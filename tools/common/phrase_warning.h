// SPDX-License-Identifier: Apache-2.0
// The one line a print path logs for a phrase that was not fully understood: what was read, and
// the phrase assistant's rewrite (or why there is none). The CUPS filter and the printer
// application both log it, so a user sees the same words whichever queue printed the job.
#pragma once

#include <string>

namespace colorphrase::tools {

// "SOURCE not fully understood: SUMMARY; would be understood as: REWRITE", where SUMMARY is
// summarize_explanation's line for `text`. The rewrite part is left out only when the assistant
// has neither a rewrite nor a reason.
std::string phrase_warning(const std::string& source, const std::string& text,
                           const std::string& summary);

}  // namespace colorphrase::tools
