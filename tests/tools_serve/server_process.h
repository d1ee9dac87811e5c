// SPDX-License-Identifier: Apache-2.0
// `colorphrase serve` started on a free loopback port for one test, and stopped with SIGINT as a
// user's Ctrl-C would.
#pragma once

#include <string>
#include <vector>

namespace serve_test {

class server_process {
 public:
  // Starts the program with "serve --port 0" and `extra` arguments, and waits for the address it
  // prints. started() tells whether it came up.
  explicit server_process(const std::vector<std::string>& extra = {});
  ~server_process();
  server_process(const server_process&) = delete;
  server_process& operator=(const server_process&) = delete;

  bool started() const { return port_ > 0; }
  int port() const { return port_; }
  // Everything the program printed so far on standard output and standard error.
  const std::string& output() const { return output_; }

  // Sends SIGINT and waits; returns the exit status (-1 when it did not exit on its own within
  // ten seconds and had to be killed) and collects the rest of its output.
  int stop();

 private:
  int pid_ = -1;
  int stdout_fd_ = -1;
  int port_ = 0;
  std::string output_;
};

}  // namespace serve_test
