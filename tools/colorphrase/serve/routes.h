// SPDX-License-Identifier: Apache-2.0
// The page and the JSON/PNG API of `colorphrase serve` (described in docs/serve.md), on an
// httplib server.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "serve/bounded_body.h"
#include "serve/image_store.h"
#include "serve/request_checks.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace colorphrase::serve {

struct route_settings {
  listen_address address;
  std::chrono::milliseconds render_limit{30'000};
  size_t max_json_bytes = 64u << 10;  // explain, render and download bodies
  std::string preset_folder;          // --preset-dir; empty: the environment's or the installed
};

struct render_request;

// A route whose body is a render request (image, phrase, tone, mimic, ...): the body is read (up
// to `body_limit`) and the image looked up once, for every such route, and refusals answered
// alike.
using image_request_action =
    std::function<void(httplib::Response&, const render_request&, const stored_image&)>;
body_reading_handler with_image_request(const image_store& store, size_t body_limit,
                                        image_request_action action);

// Registers every route, the checks every request passes first (Host, Origin, body size) and the
// headers every answer carries. `store` and `settings` must outlive the server.
void add_routes(httplib::Server& server, image_store& store, const route_settings& settings);

}  // namespace colorphrase::serve
