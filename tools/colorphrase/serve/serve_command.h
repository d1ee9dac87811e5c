// SPDX-License-Identifier: Apache-2.0
// colorphrase serve: a local page where a phrase is typed and the picture follows.
#pragma once

#include <memory>

#include "command.h"

namespace colorphrase::tools {

struct serve_arguments;

// The "serve" subcommand, added to `app` on construction.
class serve_command : public command {
 public:
  explicit serve_command(CLI::App& app);
  // Serves until Ctrl-C or SIGTERM; returns the program's exit code.
  int run() const override;

 private:
  std::shared_ptr<serve_arguments> args_;
};

}  // namespace colorphrase::tools
