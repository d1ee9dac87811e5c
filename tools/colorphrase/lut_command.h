// SPDX-License-Identifier: Apache-2.0
// colorphrase lut: bakes an adjustment into a Cube LUT, a Hald CLUT image or an ICC device link.
#pragma once

#include <memory>

#include "command.h"

namespace colorphrase::tools {

struct lut_arguments;

// The "lut" subcommand, added to `app` on construction.
class lut_command : public command {
 public:
  explicit lut_command(CLI::App& app);
  // Writes the file; returns the program's exit code and reports problems on stderr.
  int run() const override;

 private:
  std::shared_ptr<lut_arguments> args_;
};

}  // namespace colorphrase::tools
