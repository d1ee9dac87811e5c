// SPDX-License-Identifier: Apache-2.0
#include "serve/page_assets.h"

namespace colorphrase::serve {

// Looks up the built-in page files by exact, case-sensitive path and names the content type that
// goes with a suffix.
const page_asset* find_page_asset(std::string_view path) {
  if (path == "/") path = "/index.html";
  for (size_t i = 0; i < page_asset_count; ++i)
    if (page_assets[i].path == path) return &page_assets[i];
  return nullptr;
}

const char* asset_content_type(std::string_view path) {
  if (path.ends_with(".html")) return "text/html; charset=utf-8";
  if (path.ends_with(".css")) return "text/css; charset=utf-8";
  if (path.ends_with(".js")) return "text/javascript; charset=utf-8";
  if (path.ends_with(".svg")) return "image/svg+xml";
  if (path.ends_with(".png")) return "image/png";
  // An unknown suffix is served as plain bytes, so a new kind of asset needs its own line above.
  return "application/octet-stream";
}

}  // namespace colorphrase::serve
