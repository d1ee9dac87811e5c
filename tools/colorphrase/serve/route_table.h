// SPDX-License-Identifier: Apache-2.0
// The routes of an httplib server, registered through one table that keeps the methods each path
// answers, so that the answer to any other method (a 405 naming them) is made from what was
// registered: a new route cannot be left out of it.
#pragma once

#include <httplib.h>

#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace colorphrase::serve {

class route_table {
 public:
  // A path given as a pattern may answer only some of the paths it matches; this tells which.
  using path_check = bool (*)(const std::string& path);

  explicit route_table(httplib::Server& server) : server_(server) {}

  // HEAD goes with GET: the library answers it from the GET handler. A path `is_known` refuses
  // is a 404 whatever the method.
  template <typename Handler>
  void get(const std::string& path, Handler handler, path_check is_known = nullptr) {
    server_.Get(path, std::move(handler));
    note(path, {"GET", "HEAD"}, is_known);
  }
  // A POST route reads its body itself, as it arrives (else the library would read a chunked
  // body whole, however long).
  template <typename Handler>
  void post(const std::string& path, Handler handler) {
    static_assert(std::is_invocable_v<Handler, const httplib::Request&, httplib::Response&,
                                      const httplib::ContentReader&>,
                  "a POST route takes a content reader");
    server_.Post(path, std::move(handler));
    note(path, {"POST"}, nullptr);
  }

  // Any other method on a registered path is a 405 that names the methods it takes, not a 404
  // that says the path is unknown; a method that may carry a body on an unknown path is a 404.
  // Neither reads the body. Called once, after every route.
  void answer_other_methods() const;

 private:
  struct known_path {
    std::string path;
    std::vector<std::string> methods;
    path_check is_known;
  };

  void note(const std::string& path, std::initializer_list<const char*> methods,
            path_check is_known);

  httplib::Server& server_;
  std::vector<known_path> paths_;
};

}  // namespace colorphrase::serve
