// SPDX-License-Identifier: Apache-2.0
// A command of the colorphrase program. Each one adds its subcommand and options to the app when
// it is made; main runs the one that was parsed.
#pragma once

#include <memory>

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

// A command whose options fill an Arguments record. Each command's file defines the constructor
// (which adds the subcommand and its options to `app`) and run() for its own record.
template <class Arguments>
class command_of : public command {
 public:
  explicit command_of(CLI::App& app);
  int run() const override;

 private:
  std::shared_ptr<Arguments> args_ = std::make_shared<Arguments>();
};

}  // namespace colorphrase::tools
