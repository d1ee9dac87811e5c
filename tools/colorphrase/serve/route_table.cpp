// SPDX-License-Identifier: Apache-2.0
#include "serve/route_table.h"

#include <algorithm>

#include "serve/bounded_body.h"
#include "serve/error_answer.h"

namespace colorphrase::serve {

// Keeps one entry for each registered path and, once the routes are in, fills the gaps with 404
// and 405 answers. Registrations of the same path join one entry, their methods in the order they
// came, so a path with a GET and a POST route ends up with "GET, HEAD, POST"; the path check is
// the one given first. answer_other_methods turns those entries into handlers on the same server,
// so it sees only what was noted before it ran.
void route_table::note(const std::string& path, std::initializer_list<const char*> methods,
                       path_check is_known) {
  auto known = std::find_if(paths_.begin(), paths_.end(),
                            [&](const known_path& k) { return k.path == path; });
  if (known == paths_.end()) known = paths_.insert(paths_.end(), {path, {}, is_known});
  known->methods.insert(known->methods.end(), methods.begin(), methods.end());
}

void route_table::answer_other_methods() const {
  using plain = httplib::Server& (httplib::Server::*)(const std::string&, httplib::Server::Handler);
  using reading = httplib::Server& (httplib::Server::*)(const std::string&,
                                                        httplib::Server::HandlerWithContentReader);
  // The methods that may carry a body are answered through a content reader, which the library
  // calls before it reads the body: these answers never read it.
  const std::pair<const char*, plain> plain_methods[] = {
      {"GET", &httplib::Server::Get},
      {"OPTIONS", &httplib::Server::Options},
  };
  // HEAD is in neither list because the library sends it to the GET handlers.
  const std::pair<const char*, reading> reading_methods[] = {
      {"POST", &httplib::Server::Post},
      {"PUT", &httplib::Server::Put},
      {"PATCH", &httplib::Server::Patch},
      {"DELETE", &httplib::Server::Delete},
  };
  // Wraps a plain answer as a content-reader handler; the reader is ignored, and the body is
  // marked as unread before the answer is made.
  auto unread = [](httplib::Server::Handler answer) {
    return
        [answer = std::move(answer)](const httplib::Request& request, httplib::Response& response,
                                     const httplib::ContentReader&) {
          leave_body_unread(request, response);
          answer(request, response);
        };
  };
  for (const known_path& known : paths_) {
    std::string allow;
    for (const std::string& method : known.methods) allow += (allow.empty() ? "" : ", ") + method;
    // The handler outlives this loop and may outlive the table, so it holds copies of the method
    // list and the check, not a reference to the entry.
    const httplib::Server::Handler answer = [allow, is_known = known.is_known](
                                                const httplib::Request& request,
                                                httplib::Response& response) {
      // The check comes first, so a path that only fits the pattern is a 404 and not a 405.
      if (is_known != nullptr && !is_known(request.path)) {
        send_error(response, 404, "no such page");
        return;
      }
      response.set_header("Allow", allow);
      send_error(response, 405, request.method + " is not answered here; this path takes " + allow);
    };
    auto takes = [&known](const char* method) {
      return std::find(known.methods.begin(), known.methods.end(), method) != known.methods.end();
    };
    for (const auto& [method, add] : plain_methods)
      if (!takes(method)) (server_.*add)(known.path, answer);
    for (const auto& [method, add] : reading_methods)
      if (!takes(method)) (server_.*add)(known.path, unread(answer));
  }
  // Handlers are tried in the order they were registered, so this pattern must come last or it
  // would take the requests of the paths above. GET and OPTIONS on an unknown path have no such
  // handler and end as the library's own 404.
  for (const auto& [method, add] : reading_methods)
    (server_.*add)(".*", unread([](const httplib::Request&, httplib::Response& response) {
                     send_error(response, 404, "no such page");
                   }));
}

}  // namespace colorphrase::serve
