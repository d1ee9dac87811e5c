// SPDX-License-Identifier: Apache-2.0
#include "raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace serve_test {

// The caller owns the returned descriptor and must close it; on failure nothing is left open.
int connect_to(int port, int window) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  // The size has to be set before connect(), because TCP settles its window scaling during the
  // handshake.
  if (window > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string request_head(int port, const std::string& path, size_t content_length) {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(content_length) +
         "\r\n\r\n";
}

namespace {

// Whether `received` holds an answer's head and as many bytes as its Content-Length says.
bool whole_answer(const std::string& received) {
  const size_t head_end = received.find("\r\n\r\n");
  const size_t length_at = received.find("Content-Length: ");
  if (head_end == std::string::npos || length_at == std::string::npos) return false;
  // The 4 skips the blank line and the 16 skips "Content-Length: " itself; stoul stops at the
  // line's end. With head_end at 100 and a length of 20, the answer is whole at 124 bytes.
  return received.size() >= head_end + 4 + std::stoul(received.substr(length_at + 16));
}

// What arrives within `seconds` until the connection closes, or until `enough` says so.
std::string receive(int fd, int seconds, bool (*enough)(const std::string&)) {
  timeval timeout{seconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string received;
  char buffer[4096];
  ssize_t n = 0;
  // A timeout gives -1 and a closed connection gives 0, so either ends the loop and what came so
  // far is returned.
  while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) {
    received.append(buffer, static_cast<size_t>(n));
    // The test runs on everything received, as a header may be split between two reads.
    if (enough != nullptr && enough(received)) break;
  }
  return received;
}

}  // namespace

std::string read_answer(int fd, int seconds) { return receive(fd, seconds, whole_answer); }

std::string read_until_closed(int fd, int seconds) { return receive(fd, seconds, nullptr); }

bool closed_within(int fd, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  char buffer[4096];
  for (;;) {
    // The time left is worked out anew on each turn, so a server that keeps sending cannot push
    // the deadline back.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // Data is dropped and the wait goes on; 0 is an orderly close and a negative result, such as a
    // reset, counts as closed too.
    if (n <= 0) return true;
  }
}

}  // namespace serve_test
