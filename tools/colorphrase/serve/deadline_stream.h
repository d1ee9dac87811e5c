// SPDX-License-Identifier: Apache-2.0
// A connection's socket as the HTTP library reads and writes it, with time bounds on the whole of
// a request and of an answer, not only on each read: a client that sends a byte now and then
// cannot hold its connection past the request's deadline.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>

namespace colorphrase::serve {

struct stream_limits {
  std::chrono::milliseconds idle{5'000};        // waiting for a request to begin
  std::chrono::milliseconds request{30'000};    // from its first byte to its last
  std::chrono::milliseconds read_gap{10'000};   // no byte at all for this long
  std::chrono::milliseconds answer{120'000};    // from its first byte to its last
  std::chrono::milliseconds write_gap{30'000};  // the client takes nothing for this long
};

class deadline_stream : public httplib::Stream {
 public:
  // `wake_fd` becomes readable when the server stops: waits end then.
  deadline_stream(int fd, int wake_fd, const stream_limits& limits)
      : fd_(fd), wake_fd_(wake_fd), limits_(limits) {}

  // Waits until a request begins (true) or the connection is idle too long, closed or the server
  // stops (false); then starts the request's and the answer's clocks.
  bool await_request();

  // Whether a read ran out of time or was cut short since the request began: the connection's
  // position in the byte stream is then unknown, and it must close.
  bool read_failed() const { return read_failed_; }

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  int socket() const override { return fd_; }

 private:
  using clock = std::chrono::steady_clock;
  // Waits for `events` on the socket for at most `gap`, never past `deadline`; a read also ends
  // when the server stops (an answer being written is finished).
  bool wait(short events, std::chrono::milliseconds gap, clock::time_point deadline) const;

  int fd_;
  int wake_fd_;
  stream_limits limits_;
  clock::time_point request_end_{};
  clock::time_point answer_end_{};
  bool answering_ = false;
  bool read_failed_ = false;
  char buffer_[4096]{};
  size_t begin_ = 0;
  size_t end_ = 0;
};

}  // namespace colorphrase::serve
