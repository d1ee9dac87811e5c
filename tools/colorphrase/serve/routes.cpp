// SPDX-License-Identifier: Apache-2.0
#include "serve/routes.h"

#include <httplib.h>

#include <cstdlib>
#include <utility>

#include "common/copy_as.h"
#include "common/json_writer.h"
#include "common/number_list.h"
#include "common/phrase_diagnostics.h"
#include "common/preset_file.h"
#include "common/vocabulary_listing.h"
#include "serve/api_request.h"
#include "serve/bounded_body.h"
#include "serve/downloads.h"
#include "serve/error_answer.h"
#include "serve/page_assets.h"
#include "serve/range_answers.h"
#include "serve/render.h"
#include "serve/route_table.h"
#include "serve/upload_body.h"
#include "serve/weight_map.h"

namespace colorphrase::serve {

namespace {

using tools::json_writer;

// Connects the HTTP server to the image store, the renderer and the phrase tools. A request first
// passes the checks on its headers, then reaches a route; the routes that work on an image share
// one wrapper, which parses the JSON body and finds the image before a send function writes the
// answer. Failures leave through send_error, and the error handlers fill in answers that have no
// body yet. The handlers keep references to the store and the settings, so both must outlive the
// server's use of them.
void send_json(httplib::Response& response, int status, const std::string& body) {
  response.status = status;
  response.set_content(body, "application/json");
}

// Writes one complete object, so it serves both as an element of the image list and as the whole
// answer to an upload.
void write_image(json_writer& out, const stored_image& image) {
  out.begin_object();
  out.key("id");
  out.string(image.id);
  out.key("name");
  out.string(image.name);
  out.key("width");
  out.number(static_cast<size_t>(image.width));
  out.key("height");
  out.number(static_cast<size_t>(image.height));
  out.key("bytes");
  out.number(image.bytes);
  out.key("notes");
  out.begin_array(json_writer::layout::one_line);
  for (const auto& note : image.notes) out.string(note);
  out.end_array();
  out.key("lost");
  out.begin_array(json_writer::layout::one_line);
  for (const auto& loss : image.lost) out.string(loss);
  out.end_array();
  out.end_object();
}

// Body limits by route, checked on the Content-Length before the body is read, and again as a
// body without a length arrives.
size_t body_limit(const httplib::Request& request, const image_store& store,
                  const route_settings& settings) {
  // Only an upload gets the large limit; a request with any other method or path is held to the
  // JSON limit, whether or not a route exists for it.
  if (request.method == "POST" && request.path == "/api/images")
    return store.limits().max_upload_bytes;
  return settings.max_json_bytes;
}

// Host, Origin and the announced body size: the answer to a request refused before any route
// sees it (true), whose body is then never read.
bool refused_early(const httplib::Request& request, httplib::Response& response,
                   const image_store& store, const route_settings& settings) {
  // Host and Origin are judged before the size, so a request that fails both gets the 403.
  const std::string refusal = refusal_reason(request, settings.address);
  if (!refusal.empty()) {
    leave_body_unread(request, response);
    send_error(response, 403, refusal);
    return true;
  }
  keep_ranges_where_honoured(request);
  const size_t limit = body_limit(request, store, settings);
  // A length equal to the limit passes. A number too large for the type is clamped by strtoull to
  // its maximum, so it is still compared as a huge length.
  if (request.has_header("Content-Length") &&
      std::strtoull(request.get_header_value("Content-Length").c_str(), nullptr, 10) > limit) {
    refuse_oversized_body(response, limit);
    return true;
  }
  return false;
}

void add_request_checks(httplib::Server& server, const image_store& store,
                        const route_settings& settings) {
  server.set_default_headers(security_headers());
  // A client that asks before sending its body (Expect: 100-continue, as curl does for large
  // ones) gets the refusal at once instead of an invitation to send it.
  server.set_expect_100_continue_handler(
      [&store, &settings](const httplib::Request& request, httplib::Response& response) {
        // A status of 100 tells the client to send its body; any other is the refusal that
        // refused_early has already written. A request let through here meets the same checks
        // again before routing.
        return refused_early(request, response, store, settings) ? response.status : 100;
      });
  server.set_pre_routing_handler(
      [&store, &settings](const httplib::Request& request, httplib::Response& response) {
        if (refused_early(request, response, store, settings))
          return httplib::Server::HandlerResponse::Handled;
        // Only POST routes read a body; the library leaves any other request's body unread.
        if (request.method != "POST") leave_body_unread(request, response);
        // Unhandled lets the library go on to look for a route, while Handled sends the response
        // as it stands.
        return httplib::Server::HandlerResponse::Unhandled;
      });
  server.set_post_routing_handler(finish_range_headers);
}

// Answers the library made without a body (a 404 for an unknown path, a 413 for a body that
// outgrew the limit without announcing its length) and exceptions are JSON like every other
// error.
void add_error_answers(httplib::Server& server) {
  server.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
    send_errors_whole(request);
    // The library calls this handler for error statuses, including those set by send_error in a
    // route. A body that is already there holds the specific message and must not be replaced.
    if (!response.body.empty()) return;
    send_error(response, response.status,
               response.status == 404   ? "no such page"
               : response.status == 413 ? "the request body is too large"
                                        : "the request could not be handled (HTTP " +
                                              std::to_string(response.status) + ")");
  });
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& response, std::exception_ptr error) {
        std::string message = "internal error";
        std::string_view code;
        try {
          // The exception arrives only as a pointer, so it is thrown again to sort it by type.
          // bad_alloc derives from std::exception and must be caught first to keep its own code;
          // anything that is not a std::exception keeps the plain "internal error".
          std::rethrow_exception(std::move(error));
        } catch (const std::bad_alloc&) {
          message = "not enough memory for this request";
          code = "out_of_memory";
        } catch (const std::exception& e) {
          message = std::string("internal error: ") + e.what();
        } catch (...) {
        }
        send_error(response, 500, message, {code, {}});
      });
}

// Uses the same lookup as the GET handler below, so GET and the other methods agree on which paths
// exist.
bool is_page_path(const std::string& path) { return find_page_asset(path) != nullptr; }

// The page's files; a name that is no file is a 404 whatever the method.
void add_page_route(route_table& routes) {
  // The pattern takes a single path segment with an optional lower-case extension, "/" included.
  // It cannot match "/api/images", whose second slash is not in the character set, so this route
  // does not hide the API although it is registered first.
  routes.get(R"(/[A-Za-z0-9_-]*(\.[a-z]+)?)",
             [](const httplib::Request& request, httplib::Response& response) {
               const page_asset* asset = find_page_asset(request.path);
               // The pattern also fits names that no asset has, such as "/nothing.js", so the
               // lookup decides.
               if (asset == nullptr) {
                 send_error(response, 404, "no such page");
                 return;
               }
               response.set_content(std::string(asset->body), asset_content_type(asset->path));
             },
             is_page_path);
}

// Gives an object whose "stops" are arrays of red, green and blue, in the order of change_scale(),
// from no change to the largest.
std::string change_scale_json() {
  json_writer out;
  out.begin_object();
  out.key("stops");
  out.begin_array();
  for (const heat_stop& stop : change_scale()) {
    out.begin_array(json_writer::layout::one_line);
    for (const uint8_t channel : {stop.r, stop.g, stop.b}) out.number(static_cast<size_t>(channel));
    out.end_array();
  }
  out.end_array();
  out.end_object();
  return out.finish();
}

// What the page reads once and the phrase explanation: answers that need no image.
void add_word_routes(route_table& routes, const route_settings& settings) {
  routes.get("/api/vocabulary", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(tools::format_vocabulary_json(), "application/json");
  });
  routes.get("/api/change-scale", [](const httplib::Request&, httplib::Response& response) {
    send_json(response, 200, change_scale_json());
  });
  // The body is the phrase itself, not JSON, though it is held to the same limit as the JSON
  // requests.
  routes.post(
      "/api/explain", with_bounded_body(settings.max_json_bytes, [](const httplib::Request&,
                                                                    const std::string& body,
                                                                    httplib::Response& response) {
        const tools::phrase_explanation explanation = tools::explain_phrase(body);
        response.set_content(tools::format_explanation_json(explanation), "application/json");
      }));
}

std::string image_list_json(const image_store& store) {
  const store_limits& limits = store.limits();
  json_writer out;
  out.begin_object();
  out.key("images");
  out.begin_array();
  for (const auto& image : store.list()) write_image(out, *image);
  out.end_array();
  // The limits go out with the images, so a client can learn them before it sends a file.
  // upload_bytes is the value that body_limit and the upload route enforce.
  out.key("limits");
  out.begin_object();
  out.key("upload_bytes");
  out.number(limits.max_upload_bytes);
  out.key("pixels");
  out.number(static_cast<size_t>(limits.max_pixels));
  out.end_object();
  out.end_object();
  return out.finish();
}

// The list of images and uploads to it.
void add_image_routes(route_table& routes, image_store& store) {
  routes.get("/api/images", [&store](const httplib::Request&, httplib::Response& response) {
    send_json(response, 200, image_list_json(store));
  });
  routes.post("/api/images", [&store](const httplib::Request& request, httplib::Response& response,
                                      const httplib::ContentReader& reader) {
    // The limit is passed on here as well, because a body sent without a Content-Length has not
    // been measured by refused_early.
    const upload_body body = read_upload_body(request, reader, store.limits().max_upload_bytes);
    if (body.status != 200) {
      // On a connection kept open, the unread bytes would be taken for the start of the next
      // request.
      response.set_header("Connection", "close");  // the rest of the body is not read
      send_error(response, body.status, body.error);
      return;
    }
    // A "name" parameter wins over the file name found in the body, even when it is empty.
    const std::string name =
        request.has_param("name") ? request.get_param_value("name") : body.file_name;
    const store_result stored = store.add_upload(body.bytes, name);
    // The store may still turn down a body that was read in full; the status and the message are
    // then its own.
    if (!stored.image) {
      send_error(response, stored.status, stored.error);
      return;
    }
    json_writer out;
    write_image(out, *stored.image);
    send_json(response, 201, out.finish());
  });
}

// Renders and encodes one preview. The numbers that the picture cannot carry go into headers,
// since the body is the PNG itself.
void send_render(httplib::Response& response, const render_request& parsed,
                 const stored_image& image, const image_store& store,
                 const route_settings& settings) {
  // The lookup lends the store's cache of scaled pictures under this image's id. It holds only a
  // view of the id, so the image must stay alive during the call.
  const render_result rendered = render_image(
      image.image.get(), parsed.width, parsed.inputs, parsed.view, settings.render_limit,
      scaled_lookup{&store.scaled_pictures(), image.id}, parsed.rule);
  // An empty image is the sign of failure; the status tells which kind, such as 503 for a render
  // stopped at the time limit.
  if (!rendered.image) {
    send_error(response, rendered.status, rendered.error, {{}, rendered.member});
    return;
  }
  encoded_image encoded = encode_image(rendered.image.get(), image_format::png_preview);
  if (!encoded.error.empty()) {
    send_error(response, 500, encoded.error);
    return;
  }
  // The heat map's colours are relative to the largest change in this image, so without this
  // number they cannot be read as distances.
  if (parsed.view == render_view::change)
    response.set_header("X-Change-Max", tools::shortest_decimal(rendered.change_max));
  if (parsed.view == render_view::weight)
    response.set_header("X-Weight-Max", tools::shortest_decimal(rendered.weight_max));
  // The size is taken from the result, not from the request: the width may be absent or larger
  // than the image's own, and the height follows from it.
  response.set_header("X-Image-Width", std::to_string(rendered.image.get()->Xsize));
  response.set_header("X-Image-Height", std::to_string(rendered.image.get()->Ysize));
  response.set_content(encoded.bytes, encoded.content_type);
}

// Unlike send_render, this passes on no width, view or rule, so the preview's settings do not
// reach the downloaded file.
void send_download(httplib::Response& response, const render_request& parsed,
                   const stored_image& image, const route_settings& settings) {
  download_file file = make_download(image, parsed.inputs, parsed.format, settings.render_limit,
                                     {parsed.name, parsed.description});
  if (file.status != 200) {
    send_error(response, file.status, file.error, {{}, file.member});
    return;
  }
  response.set_header("Content-Disposition", "attachment; filename=\"" + file.file_name + "\"");
  response.set_content(file.bytes, file.content_type);
}

void send_copy_texts(httplib::Response& response, const render_request& parsed,
                     const stored_image& image) {
  // The image with the id "chart" is given a fixed file name for the texts; any other goes by its
  // stored name.
  const tools::copy_texts texts =
      tools::copy_as(parsed.inputs, image.id == "chart" ? std::string("chart.png") : image.name);
  json_writer out;
  out.begin_object();
  // The pairs hold pointers, so the four texts are not copied into the list.
  for (const auto& [key, text] :
       {std::pair{"apply", &texts.apply}, std::pair{"lp", &texts.lp},
        std::pair{"printer_app", &texts.printer_app}, std::pair{"python", &texts.python}}) {
    out.key(key);
    out.string(*text);
  }
  out.end_object();
  send_json(response, 200, out.finish());
}

// Presets and the errors met while listing them go out side by side, so a file that fails does not
// turn the whole answer into an error.
std::string preset_list_json(const std::string& folder) {
  const tools::preset_listing listing = tools::list_presets(tools::preset_folder(folder));
  auto numbers = [](json_writer& out, const std::optional<std::vector<float>>& values) {
    // An absent list is written as null, which a reader can tell from a list that is present but
    // empty.
    if (!values) {
      out.null();
      return;
    }
    out.begin_array(json_writer::layout::one_line);
    for (const float value : *values) out.number(value);
    out.end_array();
  };
  json_writer out;
  out.begin_object();
  out.key("presets");
  out.begin_array();
  for (const tools::preset& preset : listing.presets) {
    out.begin_object();
    out.key("name");
    out.string(preset.name);
    out.key("description");
    out.string(preset.description);
    out.key("phrase");
    if (preset.phrase)
      out.string(*preset.phrase);
    else
      out.null();
    out.key("tone");
    numbers(out, preset.tone);
    out.key("mimic");
    numbers(out, preset.mimic);
    out.end_object();
  }
  out.end_array();
  out.key("errors");
  out.begin_array();
  for (const std::string& error : listing.errors) out.string(error);
  out.end_array();
  out.end_object();
  return out.finish();
}

// What reaches one pixel of the image scaled to the request's width: only that pixel is
// computed.
void send_pixel(httplib::Response& response, const render_request& parsed,
                const stored_image& image) {
  // Both coordinates are needed, and the error names the first one missing: with neither it is
  // "x", with only x given it is "y".
  if (!parsed.x || !parsed.y) {
    send_error(response, 400, "x and y: the pixel to look at is needed",
               {{}, parsed.x ? "y" : "x"});
    return;
  }
  // The coordinates count in the scaled picture, so scaling comes before the bounds check. With no
  // width, or one not below the image's own, this is the image itself.
  tools::image_ref scaled = scale_to_width(image.image.get(), parsed.width);
  tools::image_ref pixel;
  if (!scaled) {
    send_error(response, 500, tools::take_vips_error());
    return;
  }
  // Positions count from 0: in a picture 600 pixels wide, 599 is the last x. When both are
  // outside, the error names "x".
  if (*parsed.x >= scaled.get()->Xsize || *parsed.y >= scaled.get()->Ysize) {
    send_error(response, 400,
               "x and y: the picture is " + std::to_string(scaled.get()->Xsize) + " x " +
                   std::to_string(scaled.get()->Ysize) + " pixels at this width",
               {{}, *parsed.x >= scaled.get()->Xsize ? "x" : "y"});
    return;
  }
  // This only sets up the crop in libvips; the pixel is computed by the copy to memory below, so
  // either step can report a failure.
  if (vips_crop(scaled.get(), pixel.out(), *parsed.x, *parsed.y, 1, 1, nullptr) != 0) {
    send_error(response, 500, tools::take_vips_error());
    return;
  }
  const tools::image_ref memory(vips_image_copy_memory(pixel.get()));
  if (!memory) {
    send_error(response, 500, tools::take_vips_error());
    return;
  }
  // The address is valid only for an image held in memory, and the samples belong to that copy, so
  // it must live until the answer is built. They are read as 8-bit values.
  const auto* samples = static_cast<const uint8_t*>(VIPS_IMAGE_ADDR(memory.get(), 0, 0));
  send_json(response, 200, pixel_reach_json(samples, *parsed.x, *parsed.y, parsed.inputs));
}

}  // namespace

// Wraps an action so that it runs only with a request that parsed and an image that exists. The
// body limit is taken by value when the route is registered, the store by reference.
body_reading_handler with_image_request(const image_store& store, size_t body_limit,
                                        image_request_action action) {
  return with_bounded_body(body_limit, [&store, action = std::move(action)](
                                           const httplib::Request&, const std::string& body,
                                           httplib::Response& response) {
    const parsed_request parsed = parse_render_request(body);
    // A member the parser does not know gets a code of its own, so a client can tell it from a bad
    // value.
    if (!parsed.error.empty()) {
      send_error(response, 400, parsed.error,
                 {parsed.unknown_member ? "unknown_member" : "", parsed.member});
      return;
    }
    // The result of find is kept in a local until the action returns, as the action receives only
    // a reference to the image.
    const auto image = store.find(parsed.request.image);
    if (!image) {
      send_error(response, 404,
                 "no image with the id \"" + parsed.request.image +
                     "\" (uploads are kept while the server runs; the oldest are forgotten "
                     "when too many are sent)",
                 {"unknown_image", "image"});
      return;
    }
    action(response, parsed.request, *image);
  });
}

// Sets up the whole server: checks and error answers on the server itself, then the routes through
// a table. The table is local and is gone when this returns; the handlers stay with the server.
void add_routes(httplib::Server& server, image_store& store, const route_settings& settings) {
  add_request_checks(server, store, settings);
  add_error_answers(server);
  route_table routes(server);
  add_page_route(routes);
  add_word_routes(routes, settings);
  add_image_routes(routes, store);
  routes.post("/api/render",
              with_image_request(
                  store, settings.max_json_bytes,
                  [&store, &settings](httplib::Response& response, const render_request& parsed,
                                      const stored_image& image) {
                    send_render(response, parsed, image, store, settings);
                  }));
  routes.post(
      "/api/download",
      with_image_request(store, settings.max_json_bytes,
                         [&settings](httplib::Response& response, const render_request& parsed,
                                     const stored_image& image) {
                           send_download(response, parsed, image, settings);
                         }));
  // send_pixel and send_copy_texts need neither the store nor the settings, so they fit the
  // action's signature as they are.
  routes.post("/api/pixel", with_image_request(store, settings.max_json_bytes, send_pixel));
  routes.post("/api/copy-as", with_image_request(store, settings.max_json_bytes, send_copy_texts));
  // The folder is listed inside the handler, at each request, and not once at the start.
  routes.get("/api/presets", [&settings](const httplib::Request&, httplib::Response& response) {
    send_json(response, 200, preset_list_json(settings.preset_folder));
  });
  // This must stay last: it works from the methods noted so far, and its catch-all for POST would
  // take the requests of a POST route added later.
  routes.answer_other_methods();
}

}  // namespace colorphrase::serve
