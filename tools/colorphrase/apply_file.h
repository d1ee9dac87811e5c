// One input file through the pass into one output file.
#pragma once

#include <string>
#include <vector>

#include "common/core_interface.h"
#include "common/exit_codes.h"

namespace colorphrase::tools {

struct apply_options {
  const prepared_pass* pass = nullptr;
  bool progress = false;  // draw a progress bar on stderr
  bool in_place = false;  // OUTPUT may be the same file as INPUT
};

struct apply_result {
  int code = exit_ok;
  std::string error;  // one line, naming the file
  std::vector<std::string> notes;
};

// Reads INPUT, runs the pass, writes OUTPUT (format by its suffix; libvips save options may
// follow in brackets, as in "out.jpg[Q=95]"). OUTPUT appears only when everything succeeded.
apply_result apply_file(const std::string& input, const std::string& output,
                        const apply_options& options);

}  // namespace colorphrase::tools
