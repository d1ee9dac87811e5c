// SPDX-License-Identifier: Apache-2.0
#include "server_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// Runs a child program with standard output and standard error joined in one pipe, and learns its
// port from the address it prints. The constructor spawns the child and reads the pipe into
// output_ until the address is complete; stop() interrupts the child, reaps it and drains what is
// left. If start-up fails, port_ stays 0. The destructor calls stop() before closing the pipe,
// since the drain still reads it.
extern char** environ;

namespace serve_test {

namespace {

// Appends what the pipe holds, waiting up to `timeout_ms` for something; false at its end.
bool read_some(int fd, std::string& out, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  // A timeout or a poll error also gives true, so callers must bound their own loops.
  if (poll(&p, 1, timeout_ms) <= 0) return true;
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n <= 0) return false;
  out.append(buffer, static_cast<size_t>(n));
  return true;
}

}  // namespace

server_process::server_process(const std::vector<std::string>& extra) {
  std::vector<std::string> args = {COLORPHRASE_PROGRAM, "serve", "--port", "0"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end, reading would never reach the end of the pipe.
  close(pipe_fds[1]);
  stdout_fd_ = pipe_fds[0];
  if (spawned != 0) {
    pid_ = -1;
    return;
  }
  // "colorphrase serve: http://127.0.0.1:PORT/ (Ctrl-C stops)"
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const std::string marker = "http://127.0.0.1:";
  while (std::chrono::steady_clock::now() < deadline) {
    if (!read_some(stdout_fd_, output_, 100)) break;
    const size_t at = output_.find(marker);
    if (at != std::string::npos && output_.find('/', at + marker.size()) != std::string::npos) {
      port_ = std::atoi(output_.c_str() + at + marker.size());
      return;
    }
  }
}

int server_process::stop() {
  if (pid_ < 0) return -1;
  kill(pid_, SIGINT);
  int status = 0;
  int code = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // Death by a signal is reported as a shell does: SIGINT, 2, gives 130.
      code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (code == -1) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  // A later stop(), such as the destructor's, now returns at once and signals no reused pid.
  pid_ = -1;
  // An empty pipe still held open elsewhere gives true each time, so the count ends the loop.
  for (int i = 0; i < 1000 && read_some(stdout_fd_, output_, 0); ++i) {
  }
  return code;
}

server_process::~server_process() {
  stop();
  if (stdout_fd_ >= 0) close(stdout_fd_);
}

}  // namespace serve_test
