// SPDX-License-Identifier: Apache-2.0
#include "serve/error_answer.h"

#include <httplib.h>

#include "common/json_writer.h"

namespace colorphrase::serve {

// Writes the answer to a refused request as JSON. send_error puts the message and a code into one
// object, taking the code from status_code_name when the caller gives none, and sets the status to
// match.
std::string_view status_code_name(int status) {
  switch (status) {
    case 400:
      return "bad_request";
    case 403:
      return "forbidden";
    case 404:
      return "not_found";
    case 405:
      return "method_not_allowed";
    case 413:
      return "too_large";
    case 415:
      return "unsupported_image";
    case 416:
      return "range_not_satisfiable";
    case 422:
      return "corrupt_image";
    case 503:
      return "unavailable";
    default:
      return "internal";
  }
}

void send_error(httplib::Response& response, int status, const std::string& message,
                error_detail detail) {
  tools::json_writer out;
  out.begin_object();
  out.key("error");
  out.string(message);
  out.key("code");
  // A code from the caller wins; without one, 404 gives "not_found" and a status outside the table
  // gives "internal".
  out.string(detail.code.empty() ? status_code_name(status) : detail.code);
  // Left out rather than written empty, so a client can test for the key.
  if (!detail.member.empty()) {
    out.key("member");
    out.string(detail.member);
  }
  out.end_object();
  response.status = status;
  response.set_content(out.finish(), "application/json");
}

}  // namespace colorphrase::serve
