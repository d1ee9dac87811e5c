// SPDX-License-Identifier: Apache-2.0
// The images the page can work on: the built-in chart, the files named on the command line and
// the uploads, decoded once and kept in memory. Uploads are capped in number and bytes; the
// oldest upload is forgotten to make room for a new one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/vips_support.h"
#include "serve/scaled_cache.h"

namespace colorphrase::serve {

struct stored_image {
  std::string id;    // "chart", "arg1", ... or a random id for an upload
  std::string name;  // shown on the page; never used to open anything
  int width = 0;
  int height = 0;
  tools::image_ref image;  // 8-bit RGB, alpha after it if any, in memory; only read once stored
  // Every page of a file of several (the first is `image`), stacked as libvips holds pages, for
  // the downloads whose format holds pages; empty for an image of one page.
  tools::image_ref pages;
  size_t bytes = 0;                // decoded size, of every page
  bool pinned = false;             // chart and command-line images are never forgotten
  std::vector<std::string> notes;  // what was changed to process it (16-bit reduced, grey)
  std::vector<std::string> lost;   // what the page or a download cannot keep (pages, a profile)
  std::string tiff_compression;    // a TIFF input's, kept by the TIFF download ("compression=lzw")
};

struct store_limits {
  size_t max_uploads = 16;
  size_t max_upload_bytes = 50u << 20;   // one request's body
  size_t max_stored_bytes = 512u << 20;  // all decoded uploads together
  uint64_t max_pixels = 50'000'000;      // one image
  size_t max_scaled_bytes = 64u << 20;   // the scaled pictures kept for previews
};

// The outcome of adding an image: the stored image, or an HTTP status and a message.
struct store_result {
  std::shared_ptr<const stored_image> image;
  int status = 200;
  std::string error;
};

class image_store {
 public:
  explicit image_store(store_limits limits) : limits_(limits), scaled_(limits.max_scaled_bytes) {}

  const store_limits& limits() const { return limits_; }

  // Images the server was started with: decoded from an RGB buffer (the chart) or a file the
  // user named on the command line.
  store_result add_pixels(std::string id, std::string name, int width, int height,
                          const std::vector<uint8_t>& rgb);
  store_result add_file(std::string id, const std::string& path);

  // An image file sent by the page. `name` is only kept for display.
  store_result add_upload(const std::string& bytes, std::string_view name);

  std::shared_ptr<const stored_image> find(std::string_view id) const;
  std::vector<std::shared_ptr<const stored_image>> list() const;

  // The images' scaled pictures for previews; an upload's go when it is forgotten.
  scaled_cache& scaled_pictures() const { return scaled_; }

 private:
  store_result keep(std::shared_ptr<stored_image> image);

  store_limits limits_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<const stored_image>> images_;  // oldest first
  mutable scaled_cache scaled_;  // a cache: filling it changes nothing a caller sees
};

// The last part of a client's file name, without control characters, at most 100 bytes: good
// for a caption, never for opening.
std::string display_name(std::string_view name);

}  // namespace colorphrase::serve
