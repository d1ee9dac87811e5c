// SPDX-License-Identifier: Apache-2.0
#include "serve/guarded_server.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <thread>

namespace colorphrase::serve {

namespace {

// The library hands each accepted connection to its task queue; ours runs it on the accepting
// thread, where process_and_close_socket only starts the connection's own thread.
class start_at_once : public httplib::TaskQueue {
 public:
  explicit start_at_once(guarded_server& server) : server_(server) {}
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override { server_.close_connections(); }

 private:
  guarded_server& server_;
};

// Set on a connection's thread when the answer just written asks to close the connection: the
// library would keep it open and read the unread rest of a refused body as the next request.
thread_local bool answer_closes = false;

std::string peer_address(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  char host[NI_MAXHOST] = "";
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, nullptr, 0,
                    NI_NUMERICHOST) != 0)
    return "";
  return host;
}

// The answer to a connection over the caps, written without waiting: a client that does not
// read it loses only the message.
void refuse(int fd) {
  static const std::string body =
      R"({"error": "too many connections to this server are open; try again", "code": "unavailable"})";
  const std::string answer =
      "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: " +
      std::to_string(body.size()) +
      "\r\nCache-Control: no-store\r\nRetry-After: 1\r\nConnection: close\r\n\r\n" + body;
  [[maybe_unused]] const ssize_t sent =
      ::send(fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

}  // namespace

guarded_server::guarded_server(const connection_settings& settings)
    : settings_(settings), registry_(settings.caps) {
  if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  new_task_queue = [this] { return new start_at_once(*this); };
  set_logger([](const httplib::Request&, const httplib::Response& response) {
    answer_closes = response.get_header_value("Connection") == "close";
  });
}

guarded_server::~guarded_server() {
  close_connections();
  for (const int fd : wake_)
    if (fd >= 0) ::close(fd);
}

void guarded_server::close_connections() {
  if (!stopping_.exchange(true) && wake_[1] >= 0) {
    const char byte = 's';
    [[maybe_unused]] const ssize_t written = ::write(wake_[1], &byte, 1);
  }
  std::unique_lock<std::mutex> lock(threads_mutex_);
  threads_done_.wait(lock, [this] { return threads_ == 0; });
}

bool guarded_server::process_and_close_socket(int fd) {
  connection_registry::ticket ticket;
  if (stopping_ || !registry_.admit(fd, peer_address(fd), &ticket)) {
    refuse(fd);
    return false;
  }
  {
    const std::lock_guard<std::mutex> lock(threads_mutex_);
    ++threads_;
  }
  try {
    std::thread([this, fd, ticket] { serve_connection(fd, ticket); }).detach();
  } catch (const std::system_error&) {  // no thread to be had: as if over the caps
    registry_.release(ticket);
    refuse(fd);
    const std::lock_guard<std::mutex> lock(threads_mutex_);
    --threads_;
    threads_done_.notify_all();
    return false;
  }
  return true;
}

void guarded_server::serve_connection(int fd, connection_registry::ticket ticket) {
  {
    deadline_stream stream(fd, wake_[0], settings_.limits);
    for (size_t count = 0; count < settings_.requests_per_connection; ++count) {
      if (!stream.await_request() || !registry_.mark_busy(ticket)) break;
      const bool last = count + 1 == settings_.requests_per_connection || stopping_;
      bool closed = false;
      answer_closes = false;
      if (!process_request(stream, last, closed, nullptr) || closed || last ||
          stream.read_failed() || answer_closes)
        break;
      registry_.mark_idle(ticket);
    }
  }
  registry_.release(ticket);
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
  const std::lock_guard<std::mutex> lock(threads_mutex_);
  --threads_;
  threads_done_.notify_all();
}

}  // namespace colorphrase::serve
