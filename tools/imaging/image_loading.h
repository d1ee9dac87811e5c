// SPDX-License-Identifier: Apache-2.0
// Opening an image with the loader libvips picks for it, from a file or from bytes read whole
// from a stream, with the settings the command asks for where that loader has them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "imaging/vips_support.h"

namespace colorphrase::tools {

// Where an image comes from.
struct image_source {
  std::string name;                    // as messages show it: the path, or "standard input"
  std::string path;                    // the file; empty when `bytes` holds the image
  const std::string* bytes = nullptr;  // must outlive every image opened from it
};

// The loader that takes the source ("jpegload", "pdfload_buffer"), or "" when none does.
std::string find_loader(const image_source& source);

// How every front end opens an input: in order, and strictly, so that libvips fails on what it
// would otherwise only warn about in the pixel data (a loader's warnings about metadata or a
// profile do not fail it).
std::vector<std::pair<std::string, std::string>> strict_load_settings();

// Whether `loader` has a setting named `name` ("n", "page", "dpi").
bool loader_has(const std::string& loader, const char* name);

// Whether `loader` is blocked here (serve blocks the loaders libvips marks unsafe for files
// from others: PDF, SVG, ImageMagick): libvips still finds it, but it would refuse to run.
bool loader_blocked(const std::string& loader);

// Opens the image lazily: only the header is read here. Each setting ("n", "-1") is given to
// the loader when it has one of that name, and skipped otherwise. Metadata over the bounds
// (metadata_bounds.h) is dropped, with a note in `notes` for each. On failure an empty
// reference, with `error` set.
image_ref open_image(const image_source& source, const std::string& loader,
                     const std::vector<std::pair<std::string, std::string>>& settings,
                     std::string* error, std::vector<std::string>* notes = nullptr);

// An image with every page it has, pages stacked (libvips' "page-height" says where they part).
struct paged_image {
  image_ref image;
  int pages = 1;              // how many the file has
  bool pages_differ = false;  // of different sizes: `image` holds the first page only
  bool frames = false;        // an animation's frames (GIF, WebP) rather than pages
};

// open_image with every page (or frame) the loader finds; pages of different sizes give the
// first one, and say so. On failure an empty image, with `error` set.
paged_image open_all_pages(const image_source& source, const std::string& loader,
                           std::vector<std::pair<std::string, std::string>> settings,
                           std::string* error, std::vector<std::string>* notes = nullptr);

}  // namespace colorphrase::tools
