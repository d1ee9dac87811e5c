// SPDX-License-Identifier: Apache-2.0
#include "serve/route_table.h"

#include <algorithm>

#include "serve/error_answer.h"

namespace colorphrase::serve {

void route_table::note(const std::string& path, std::initializer_list<const char*> methods,
                       path_check is_known) {
  auto known = std::find_if(paths_.begin(), paths_.end(),
                            [&](const known_path& k) { return k.path == path; });
  if (known == paths_.end()) known = paths_.insert(paths_.end(), {path, {}, is_known});
  known->methods.insert(known->methods.end(), methods.begin(), methods.end());
}

void route_table::answer_other_methods() const {
  using registrar =
      httplib::Server& (httplib::Server::*)(const std::string&, httplib::Server::Handler);
  const std::pair<const char*, registrar> methods[] = {
      {"GET", &httplib::Server::Get},       {"POST", &httplib::Server::Post},
      {"PUT", &httplib::Server::Put},       {"PATCH", &httplib::Server::Patch},
      {"DELETE", &httplib::Server::Delete}, {"OPTIONS", &httplib::Server::Options},
  };
  for (const known_path& known : paths_) {
    std::string allow;
    for (const std::string& method : known.methods) allow += (allow.empty() ? "" : ", ") + method;
    for (const auto& [method, add] : methods) {
      if (std::find(known.methods.begin(), known.methods.end(), method) != known.methods.end())
        continue;
      (server_.*add)(known.path, [allow, is_known = known.is_known](const httplib::Request& request,
                                                                    httplib::Response& response) {
        if (is_known != nullptr && !is_known(request.path)) {
          send_error(response, 404, "no such page");
          return;
        }
        response.set_header("Allow", allow);
        send_error(response, 405,
                   request.method + " is not answered here; this path takes " + allow);
      });
    }
  }
}

}  // namespace colorphrase::serve
