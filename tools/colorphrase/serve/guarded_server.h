// SPDX-License-Identifier: Apache-2.0
// The HTTP server with each connection on a thread of its own, so that clients that are slow to
// send, or send nothing, hold only their own connection and never the threads that answer
// others. Connections are capped per client address and in all (connection_registry), and a
// request and its answer are bounded in time as a whole (deadline_stream). An answer that says
// "Connection: close" ends its connection.
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "serve/connection_registry.h"
#include "serve/deadline_stream.h"

namespace colorphrase::serve {

struct connection_settings {
  connection_caps caps;
  stream_limits limits;
  size_t requests_per_connection = 100;
};

class guarded_server : public httplib::Server {
 public:
  explicit guarded_server(const connection_settings& settings);
  ~guarded_server() override;
  guarded_server(const guarded_server&) = delete;
  guarded_server& operator=(const guarded_server&) = delete;

  // Ends the connections that wait or are still sending a request, lets those being answered
  // finish, and returns once every connection is closed.
  void close_connections();

 private:
  // Called by the library's accepting thread for each new connection: admits it and starts its
  // thread, or refuses it at once; never waits.
  bool process_and_close_socket(int fd) override;
  void serve_connection(int fd, connection_registry::ticket ticket);

  connection_settings settings_;
  connection_registry registry_;
  int wake_[2] = {-1, -1};  // readable once the server stops
  std::atomic<bool> stopping_{false};
  std::mutex threads_mutex_;
  std::condition_variable threads_done_;
  size_t threads_ = 0;
};

}  // namespace colorphrase::serve
