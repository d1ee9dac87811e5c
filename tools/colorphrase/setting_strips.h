// SPDX-License-Identifier: Apache-2.0
// Pictures of the numbers: for each tone setting and each part of the mimic block, one strip of
// the chart's upper part processed at a few values, each labelled.
#pragma once

#include <string>

namespace colorphrase::tools {

// Writes one PNG per strip into `directory`, which exists (tone-1-lightness.png ...
// mimic-17-yellow.png), and
// prints the path of each. Returns an exit code; on failure `error` names the file and the
// reason.
int run_setting_strips(const std::string& directory, std::string* error);

}  // namespace colorphrase::tools
