// SPDX-License-Identifier: Apache-2.0
// Connections of a test's own to the server, for what the client library would not send: a
// request whose body is announced but never comes, a header sent a line at a time, a connection
// closed mid-answer or never used.
#pragma once

#include <cstddef>
#include <string>

namespace serve_test {

// A connected loopback socket, or -1. `window` limits the receive buffer (0 leaves it).
int connect_to(int port, int window = 0);

// "POST path HTTP/1.1" with Host, a JSON content type and the length, up to the blank line.
std::string request_head(int port, const std::string& path, size_t content_length);

// One answer: its head and as many bytes as its Content-Length says, or what came before the
// connection closed (at most `seconds` seconds).
std::string read_answer(int fd, int seconds = 10);

// Everything the server sends until it closes the connection (at most `seconds` seconds).
std::string read_until_closed(int fd, int seconds);

// Whether the server closed the connection (or answered and closed it) within `seconds`.
bool closed_within(int fd, int seconds);

}  // namespace serve_test
