// colorphrase lut: bakes an adjustment into a Cube LUT, a Hald CLUT image or an ICC device link.
#pragma once

#include <memory>

namespace CLI {
class App;
}

namespace colorphrase::tools {

struct lut_arguments;

// The "lut" subcommand, added to `app` on construction; run() once it was parsed.
class lut_command {
 public:
  explicit lut_command(CLI::App& app);
  bool parsed() const;
  // Writes the file; returns the program's exit code and reports problems on stderr.
  int run() const;

 private:
  CLI::App* app_;
  std::shared_ptr<lut_arguments> args_;
};

}  // namespace colorphrase::tools
