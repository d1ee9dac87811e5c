// SPDX-License-Identifier: Apache-2.0
#include "serve/range_answers.h"

#include <string>

#include "serve/error_answer.h"

namespace colorphrase::serve {

namespace {

bool answers_with_a_file(const httplib::Request& request) {
  if (request.method == "GET" || request.method == "HEAD")
    return !request.path.starts_with("/api/");
  return request.method == "POST" &&
         (request.path == "/api/download" || request.path == "/api/render");
}

// The library hands its own (non-const) request to the handlers as const; the ranges are read
// only when the answer is written, after the handlers.
void forget_ranges(const httplib::Request& request) {
  const_cast<httplib::Request&>(request).ranges.clear();
}

}  // namespace

void keep_ranges_where_honoured(const httplib::Request& request) {
  if (request.ranges.size() > 1 || !answers_with_a_file(request)) forget_ranges(request);
}

void send_errors_whole(const httplib::Request& request) { forget_ranges(request); }

void finish_range_headers(const httplib::Request& request, httplib::Response& response) {
  if (!answers_with_a_file(request)) return;
  if (response.status == 200 || response.status == 206) {
    response.set_header("Accept-Ranges", "bytes");
    return;
  }
  if (response.status != 416) return;
  // The library names the range it was asked for; a refusal names only the length there is.
  const std::string asked = response.get_header_value("Content-Range");
  const std::string length = asked.substr(asked.rfind('/') + 1);
  for (const char* name : {"Content-Range", "Content-Length", "Content-Type"})
    response.headers.erase(name);
  send_error(response, 416,
             "the range starts past the end of the " + length + " bytes there are (ask from 0)");
  response.set_header("Content-Range", "bytes */" + length);
  // The length was counted before this answer was put in.
  response.set_header("Content-Length", std::to_string(response.body.size()));
}

}  // namespace colorphrase::serve
