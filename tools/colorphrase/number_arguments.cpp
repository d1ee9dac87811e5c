// SPDX-License-Identifier: Apache-2.0
#include "number_arguments.h"

#include "common/adjustment_inputs.h"
#include "common/number_list.h"

namespace colorphrase::tools {

namespace {

// Tries lengths from 1 up to mimic_count until one parses, so a quoted "0 0 1" counts as 3. A
// token that parses at no length gives 0.
size_t count_numbers(const std::string& token) {
  for (size_t count = 1; count <= mimic_count; ++count)
    if (parse_number_list(token, count, nullptr)) return count;
  return 0;
}

}  // namespace

std::vector<std::string> join_number_arguments(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::vector<std::string> out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const size_t wanted = arg == "--tone" ? tone_count : arg == "--mimic" ? mimic_count : 0;
    // Words without a number after them pass unchanged, as does the --tone=... form, which does
    // not equal the bare option name.
    if (wanted == 0 || i + 1 >= args.size() || !is_number_fragment(args[i + 1])) {
      out.push_back(arg);
      continue;
    }
    std::string joined;
    size_t have = 0;
    // Stops once enough numbers are gathered, so a following output file named 5 stays a separate
    // argument. A fragment that counts as 0 is still joined and does not bring the end nearer.
    while (i + 1 < args.size() && have < wanted && is_number_fragment(args[i + 1])) {
      if (!joined.empty()) joined += ' ';
      joined += args[++i];
      have += count_numbers(args[i]);
    }
    out.push_back(arg + "=" + joined);
  }
  return out;
}

}  // namespace colorphrase::tools
