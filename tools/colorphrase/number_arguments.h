// SPDX-License-Identifier: Apache-2.0
// Command-line words of number options joined into one value each, before CLI11 reads them.
#pragma once

#include <string>
#include <vector>

namespace colorphrase::tools {

// "--tone -0.2 0 0 0 0 0" and "--mimic 0 1 0 0 ..." become "--tone=-0.2 0 ..." so that negative
// numbers are not taken for options and several words make one value. Returns argv[1..].
std::vector<std::string> join_number_arguments(int argc, char** argv);

}  // namespace colorphrase::tools
