// SPDX-License-Identifier: Apache-2.0
// Request bodies read as they arrive and held to a limit, so that a body sent without a length
// (chunked) is refused once it passes the limit, not after the server has read and kept it whole.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace httplib {
struct Request;
struct Response;
class ContentReader;
}  // namespace httplib

namespace colorphrase::serve {

// The bytes of a body gathered piece by piece, up to `limit`.
class bounded_body {
 public:
  explicit bounded_body(size_t limit) : limit_(limit) {}

  // Keeps the piece, or refuses it (false, which stops the reading) when it would pass the limit.
  bool append(const char* data, size_t length);
  void clear() { bytes_.clear(); }

  bool too_large() const { return too_large_; }
  std::string& bytes() { return bytes_; }

 private:
  size_t limit_;
  std::string bytes_;
  bool too_large_ = false;
};

// "1 MiB", "64 KiB": a limit as messages show it.
std::string limit_text(size_t bytes);

// The 413 for a body over `limit`; the connection closes, since the rest is never read.
void refuse_oversized_body(httplib::Response& response, size_t limit);

// For an answer given without reading the request's body: when there is one (a length or
// chunks), the connection closes after the answer, or the rest would be read as the next request.
void leave_body_unread(const httplib::Request& request, httplib::Response& response);

// A route that reads its whole body (JSON, a phrase) and gets it once it has arrived within
// `limit`; a body over it is refused as soon as that is known.
using body_handler =
    std::function<void(const httplib::Request&, const std::string& body, httplib::Response&)>;
using body_reading_handler =
    std::function<void(const httplib::Request&, httplib::Response&, const httplib::ContentReader&)>;
body_reading_handler with_bounded_body(size_t limit, body_handler handler);

}  // namespace colorphrase::serve
