// SPDX-License-Identifier: Apache-2.0
// colorphrase explain: what the library makes of a phrase, sentence by sentence.
#pragma once

#include <memory>

#include "command.h"

namespace colorphrase::tools {

struct explain_arguments;

// The "explain" subcommand, added to `app` on construction.
class explain_command : public command {
 public:
  explicit explain_command(CLI::App& app);
  // Prints the explanation; exits 0 only when the whole text made rules.
  int run() const override;

 private:
  std::shared_ptr<explain_arguments> args_;
};

}  // namespace colorphrase::tools
