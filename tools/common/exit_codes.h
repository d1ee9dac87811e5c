// SPDX-License-Identifier: Apache-2.0
// Exit codes of the command-line tools.
#pragma once

namespace colorphrase::tools {

enum exit_code : int {
  exit_ok = 0,
  exit_usage = 1,   // usage or phrase error
  exit_input = 2,   // input unreadable, corrupt or unsupported
  exit_output = 3,  // output could not be written
};

}  // namespace colorphrase::tools
