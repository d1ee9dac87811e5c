// colorphrase demo: the built-in chart under a handful of example phrases, with a contact sheet.
#pragma once

#include <memory>

namespace CLI {
class App;
}

namespace colorphrase::tools {

struct demo_arguments;

// The "demo" subcommand, added to `app` on construction; run() once it was parsed.
class demo_command {
 public:
  explicit demo_command(CLI::App& app);
  bool parsed() const;
  // Writes the pictures; returns the program's exit code and reports problems on stderr.
  int run() const;

 private:
  CLI::App* app_;
  std::shared_ptr<demo_arguments> args_;
};

}  // namespace colorphrase::tools
