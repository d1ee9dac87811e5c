// SPDX-License-Identifier: Apache-2.0
#include "serve/deadline_stream.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace colorphrase::serve {

namespace {

// Reads and writes a connection's socket with a time bound on its waits, which all go through wait
// and end at the nearer of a gap and a deadline. await_request comes before each request and
// starts its clock; read then serves bytes from a buffer, refilled by one recv when it is empty,
// and write starts the answer's clock on its first call. Peer and local addresses are given as
// numeric text, without a name lookup.
void numeric_address(const sockaddr_storage& address, socklen_t length, std::string& ip,
                     int& port) {
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, service,
                    sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return;
  ip = host;
  port = std::atoi(service);
}

}  // namespace

bool deadline_stream::wait(short events, std::chrono::milliseconds gap,
                           clock::time_point deadline) const {
  const clock::time_point end = std::min(clock::now() + gap, deadline);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now());
    if (left.count() <= 0) return false;
    pollfd fds[2] = {{fd_, events, 0}, {wake_fd_, POLLIN, 0}};
    const bool reading = events == POLLIN && wake_fd_ >= 0;
    // The cast drops part of a millisecond, so one is added: 4999.6 ms left becomes 4999, then
    // 5000, and poll does not give up early.
    const int ready = ::poll(fds, reading ? 2 : 1, static_cast<int>(left.count()) + 1);
    if (ready < 0 && errno == EINTR) continue;
    // A readable wake_fd_ ends a read even when bytes have arrived; when it is not polled, its
    // revents keeps the 0 set above.
    if (ready <= 0 || fds[1].revents != 0) return false;
    // A hang-up or an error counts as ready: the recv or send that follows then reports it.
    return (fds[0].revents & (events | POLLHUP | POLLERR)) != 0;
  }
}

bool deadline_stream::await_request() {
  answering_ = false;
  read_failed_ = false;
  // Bytes left in the buffer already belong to the next request, so there is nothing to wait for.
  if (begin_ == end_ && !wait(POLLIN, limits_.idle, clock::time_point::max())) return false;
  request_end_ = clock::now() + limits_.request;
  return true;
}

bool deadline_stream::is_readable() const {
  return begin_ != end_ || wait(POLLIN, limits_.read_gap, request_end_);
}

bool deadline_stream::is_writable() const {
  return wait(POLLOUT, limits_.write_gap, answering_ ? answer_end_ : clock::time_point::max());
}

ssize_t deadline_stream::read(char* ptr, size_t size) {
  if (begin_ == end_) {
    ssize_t got = -1;
    if (wait(POLLIN, limits_.read_gap, request_end_)) {
      do {
        got = ::recv(fd_, buffer_, sizeof buffer_, 0);
      } while (got < 0 && errno == EINTR);
    }
    if (got <= 0) {
      read_failed_ = true;
      return got;
    }
    begin_ = 0;
    end_ = static_cast<size_t>(got);
  }
  const size_t n = std::min(size, end_ - begin_);
  std::memcpy(ptr, buffer_ + begin_, n);
  begin_ += n;
  return static_cast<ssize_t>(n);
}

ssize_t deadline_stream::write(const char* ptr, size_t size) {
  if (!answering_) {
    answering_ = true;
    answer_end_ = clock::now() + limits_.answer;
  }
  if (!is_writable()) return -1;
  ssize_t sent = 0;
  do {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of SIGPIPE, which by
    // default ends the process. Fewer bytes than `size` may go out; the result says how many.
    sent = ::send(fd_, ptr, size, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent;
}

void deadline_stream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    numeric_address(address, length, ip, port);
}

void deadline_stream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    numeric_address(address, length, ip, port);
}

}  // namespace colorphrase::serve
