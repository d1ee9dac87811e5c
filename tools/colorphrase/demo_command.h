// SPDX-License-Identifier: Apache-2.0
// colorphrase demo: the built-in chart under a handful of example phrases, with a contact sheet.
#pragma once

#include <memory>

#include "command.h"

namespace colorphrase::tools {

struct demo_arguments;

// The "demo" subcommand, added to `app` on construction.
class demo_command : public command {
 public:
  explicit demo_command(CLI::App& app);
  // Writes the pictures; returns the program's exit code and reports problems on stderr.
  int run() const override;

 private:
  std::shared_ptr<demo_arguments> args_;
};

}  // namespace colorphrase::tools
