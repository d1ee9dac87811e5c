// SPDX-License-Identifier: Apache-2.0
// The page's files (HTML, CSS, JavaScript), built into the program from serve/page/.
#pragma once

#include <cstddef>
#include <string_view>

namespace colorphrase::serve {

struct page_asset {
  std::string_view path;  // "/index.html", "/app.js", ...
  std::string_view body;
};

// Generated at build time.
extern const page_asset page_assets[];
extern const size_t page_asset_count;

// The file for a request path ("/" is the index), or nullptr.
const page_asset* find_page_asset(std::string_view path);

// By the file's suffix.
const char* asset_content_type(std::string_view path);

}  // namespace colorphrase::serve
