// SPDX-License-Identifier: Apache-2.0
// A command of the colorphrase program. Each one adds its subcommand and options to the app when
// it is made; main runs the one that was parsed.
#pragma once

namespace CLI {
class App;
}

namespace colorphrase::tools {

class command {
 public:
  command(const command&) = delete;
  command& operator=(const command&) = delete;
  virtual ~command() = default;

  bool parsed() const;
  // Does the work once the command line is parsed; returns the program's exit code and reports
  // problems on stderr.
  virtual int run() const = 0;

 protected:
  command() = default;
  CLI::App* app_ = nullptr;  // the subcommand, set by the derived constructor
};

}  // namespace colorphrase::tools
