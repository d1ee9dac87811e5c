// SPDX-License-Identifier: Apache-2.0
#include "serve/bounded_body.h"

#include <httplib.h>

#include <cstdlib>
#include <utility>

#include "serve/error_answer.h"

namespace colorphrase::serve {

// Gathers a request body piece by piece under a byte limit and hands it to a route once it is
// whole. with_bounded_body wraps the route so that the reader feeds append, and a false from
// append stops the reading; too_large then tells a body over the limit (413) from one that broke
// off (400). Answers given with body bytes still unread ask for the connection to close.
bool bounded_body::append(const char* data, size_t length) {
  // Compared as room left, since size plus length could wrap; append never takes the size past the
  // limit, so the subtraction does not.
  if (length > limit_ - bytes_.size()) {
    too_large_ = true;
    return false;
  }
  bytes_.append(data, length);
  return true;
}

std::string limit_text(size_t bytes) {
  // The shift rounds down: 65536 gives "64 KiB" and 1572864 gives "1 MiB".
  return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MiB"
                             : std::to_string(bytes >> 10) + " KiB";
}

void refuse_oversized_body(httplib::Response& response, size_t limit) {
  response.set_header("Connection", "close");
  send_error(response, 413, "the request body is larger than " + limit_text(limit));
}

void leave_body_unread(const httplib::Request& request, httplib::Response& response) {
  // A missing Content-Length reads as empty text, which strtoull turns into 0, so a plain GET
  // keeps its connection.
  const bool has_body =
      request.has_header("Transfer-Encoding") ||
      std::strtoull(request.get_header_value("Content-Length").c_str(), nullptr, 10) != 0;
  if (has_body) response.set_header("Connection", "close");
}

body_reading_handler with_bounded_body(size_t limit, body_handler handler) {
  return [limit, handler = std::move(handler)](const httplib::Request& request,
                                               httplib::Response& response,
                                               const httplib::ContentReader& reader) {
    // A multipart form holds neither JSON nor a phrase: the route sees an empty body, as it
    // always has, and the parts are left unread.
    if (request.is_multipart_form_data()) {
      leave_body_unread(request, response);
      handler(request, std::string(), response);
      return;
    }
    bounded_body body(limit);
    if (!reader([&body](const char* data, size_t length) { return body.append(data, length); })) {
      if (body.too_large()) {
        refuse_oversized_body(response, limit);
        return;
      }
      response.set_header("Connection", "close");
      send_error(response, 400, "the request body could not be read to its end");
      return;
    }
    handler(request, body.bytes(), response);
  };
}

}  // namespace colorphrase::serve
