// SPDX-License-Identifier: Apache-2.0
// Runs a built program as a user would, as a separate process, and captures what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace colorphrase::test_support {

struct run_result {
  int code = -1;  // the exit code; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

inline std::string shell_quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline std::string read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

// `program` with `args` and standard input from `input`; its output goes through two files in
// `scratch`, removed afterwards. `prefix` goes before the program in the shell's command line
// ("ulimit -f 8;", or a writer started with "&"), in a subshell of its own.
inline run_result run_program(const std::string& program, const std::vector<std::string>& args,
                              const std::filesystem::path& scratch,
                              const std::string& input = "/dev/null",
                              const std::string& prefix = "") {
  const std::filesystem::path out = scratch / ".stdout", err = scratch / ".stderr";
  std::string command = prefix + " " + shell_quote(program);
  for (const auto& arg : args) command += " " + shell_quote(arg);
  command += " >" + shell_quote(out) + " 2>" + shell_quote(err) + " <" + shell_quote(input);
  const int status = std::system(("(" + command + ")").c_str());
  run_result result;
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = read_whole_file(out);
  result.err = read_whole_file(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return result;
}

}  // namespace colorphrase::test_support
