// colorphrase explain: what the library makes of a phrase, sentence by sentence.
#pragma once

#include <memory>

namespace CLI {
class App;
}

namespace colorphrase::tools {

struct explain_arguments;

// The "explain" subcommand, added to `app` on construction; run() once it was parsed.
class explain_command {
 public:
  explicit explain_command(CLI::App& app);
  bool parsed() const;
  // Prints the explanation; exits 0 only when the whole text made rules.
  int run() const;

 private:
  CLI::App* app_;
  std::shared_ptr<explain_arguments> args_;
};

}  // namespace colorphrase::tools
