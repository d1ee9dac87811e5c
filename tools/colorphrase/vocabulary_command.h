// colorphrase vocabulary: every phrase the library understands, by category.
#pragma once

#include <memory>

namespace CLI {
class App;
}

namespace colorphrase::tools {

struct vocabulary_arguments;

// The "vocabulary" subcommand, added to `app` on construction; run() once it was parsed.
class vocabulary_command {
 public:
  explicit vocabulary_command(CLI::App& app);
  bool parsed() const;
  // Prints the list; always exits 0.
  int run() const;

 private:
  CLI::App* app_;
  std::shared_ptr<vocabulary_arguments> args_;
};

}  // namespace colorphrase::tools
