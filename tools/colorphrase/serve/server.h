// SPDX-License-Identifier: Apache-2.0
// Runs the local server until Ctrl-C (SIGINT) or SIGTERM: binds, prints the address, serves the
// routes with each connection on its own thread (capped, and bounded in time), then stops
// cleanly, letting requests in flight finish.
#pragma once

#include <functional>
#include <string>

#include "serve/guarded_server.h"
#include "serve/image_store.h"
#include "serve/routes.h"

namespace colorphrase::serve {

struct server_options {
  std::string host = "127.0.0.1";
  int port = 8765;  // 0 picks a free port
  connection_settings connections;
};

// The address to open in a browser, e.g. "http://127.0.0.1:8765/".
std::string page_url(const std::string& host, int port);

// `on_listening` gets the page's address once the port is bound (to print it, open a browser).
// Returns 0 after a clean stop, or sets `error` and returns 1 when the address cannot be bound.
int run_server(const server_options& options, image_store& store, route_settings settings,
               const std::function<void(const std::string& url)>& on_listening, std::string* error);

}  // namespace colorphrase::serve
