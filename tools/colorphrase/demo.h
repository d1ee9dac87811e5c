// SPDX-License-Identifier: Apache-2.0
// colorphrase demo: example phrases on the built-in chart, with a labelled contact sheet.
#pragma once

#include <string>

namespace colorphrase::tools {

// Writes chart.png, one PNG per example phrase and contact-sheet.png into `directory`, which
// exists. Returns an
// exit code; on failure `error` names the file and the reason.
int run_demo(const std::string& directory, bool quiet, std::string* error);

}  // namespace colorphrase::tools
