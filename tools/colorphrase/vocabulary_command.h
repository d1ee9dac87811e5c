// SPDX-License-Identifier: Apache-2.0
// colorphrase vocabulary: every phrase the library understands, by category.
#pragma once

#include <memory>

#include "command.h"

namespace colorphrase::tools {

struct vocabulary_arguments;

// The "vocabulary" subcommand, added to `app` on construction.
class vocabulary_command : public command {
 public:
  explicit vocabulary_command(CLI::App& app);
  // Prints the list; always exits 0.
  int run() const override;

 private:
  std::shared_ptr<vocabulary_arguments> args_;
};

}  // namespace colorphrase::tools
