// colorphrase apply: runs images through the colour pass, one file or a batch into a directory.
#pragma once

#include <memory>

namespace CLI {
class App;
}

namespace colorphrase::tools {

struct apply_arguments;

// The "apply" subcommand, added to `app` on construction; run() once it was parsed.
class apply_command {
 public:
  explicit apply_command(CLI::App& app);
  bool parsed() const;
  // Writes the outputs; returns the program's exit code and reports problems on stderr.
  int run() const;

 private:
  CLI::App* app_;
  std::shared_ptr<apply_arguments> args_;
};

}  // namespace colorphrase::tools
