// SPDX-License-Identifier: Apache-2.0
#include "serve/server.h"

#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace colorphrase::serve {

namespace {

// The signal handler only writes a byte to this pipe; a thread of ours reads it and stops the
// server, which a handler may not do itself.
int stop_pipe[2] = {-1, -1};

extern "C" void request_stop(int) {
  const int saved = errno;
  const char byte = 's';
  [[maybe_unused]] const ssize_t written = ::write(stop_pipe[1], &byte, 1);
  errno = saved;
}

class stop_on_signal {
 public:
  explicit stop_on_signal(httplib::Server& server) {
    if (::pipe2(stop_pipe, O_CLOEXEC) != 0) return;
    struct sigaction action {};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &old_int_);
    ::sigaction(SIGTERM, &action, &old_term_);
    watcher_ = std::thread([&server] {
      char byte = 0;
      while (::read(stop_pipe[0], &byte, 1) < 0 && errno == EINTR) {
      }
      server.stop();
    });
  }
  ~stop_on_signal() {
    if (!watcher_.joinable()) return;
    ::sigaction(SIGINT, &old_int_, nullptr);
    ::sigaction(SIGTERM, &old_term_, nullptr);
    request_stop(0);  // ends the watcher when the server stopped for another reason
    watcher_.join();
    ::close(stop_pipe[0]);
    ::close(stop_pipe[1]);
    stop_pipe[0] = stop_pipe[1] = -1;
  }
  stop_on_signal(const stop_on_signal&) = delete;
  stop_on_signal& operator=(const stop_on_signal&) = delete;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
  std::thread watcher_;
};

}  // namespace

std::string page_url(const std::string& host, int port) {
  const bool v6 = host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

int run_server(const server_options& options, image_store& store, route_settings settings,
               const std::function<void(const std::string& url)>& on_listening,
               std::string* error) {
  guarded_server server(options.connections);
  server.set_payload_max_length(std::max(store.limits().max_upload_bytes, settings.max_json_bytes));

  // The library listens with a backlog of 5, which a burst of requests from a script overflows
  // (the extra connections then wait for a retransmission). The listening socket is taken as it
  // is made, and its backlog raised once it listens. SO_REUSEADDR only: another process must not
  // be able to share the port.
  int listening_socket = -1;
  server.set_socket_options([&listening_socket](int socket) {
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listening_socket = socket;
  });

  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port(options.host);
    if (port < 0) port = 0;
  } else if (!server.bind_to_port(options.host, port)) {
    port = 0;
  }
  if (port == 0) {
    *error = "cannot listen on " + options.host + ":" + std::to_string(options.port) + ": " +
             std::strerror(errno) + (options.port != 0 ? " (--port 0 picks a free port)" : "");
    return 1;
  }
  if (listening_socket >= 0) ::listen(listening_socket, SOMAXCONN);
  settings.address = listen_address{options.host, port};
  add_routes(server, store, settings);

  // A browser that closes a connection while an answer is being written must not end the
  // server: the write fails with EPIPE instead.
  ::signal(SIGPIPE, SIG_IGN);
  const stop_on_signal stopper(server);
  on_listening(page_url(options.host, port));
  server.listen_after_bind();
  return 0;
}

}  // namespace colorphrase::serve
