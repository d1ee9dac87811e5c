// SPDX-License-Identifier: Apache-2.0
// colorphrase apply: runs images through the colour pass, one file or a batch into a directory.
#pragma once

#include <memory>

#include "command.h"

namespace colorphrase::tools {

struct apply_arguments;

// The "apply" subcommand, added to `app` on construction.
class apply_command : public command {
 public:
  explicit apply_command(CLI::App& app);
  // Writes the outputs; returns the program's exit code and reports problems on stderr.
  int run() const override;

 private:
  std::shared_ptr<apply_arguments> args_;
};

}  // namespace colorphrase::tools
