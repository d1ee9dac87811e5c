// SPDX-License-Identifier: Apache-2.0
// The scaled pictures of the stored images, one per image and width, so that the page's
// previews, which ask for the same width phrase after phrase, run the pass at once instead of
// rescaling the whole image each time. Bounded in bytes; the least recently used goes first.
#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <string_view>

#include "imaging/vips_support.h"

namespace colorphrase::serve {

class scaled_cache {
 public:
  explicit scaled_cache(size_t max_bytes) : max_bytes_(max_bytes) {}

  // The picture kept for image `id` at `width`, or an empty reference.
  tools::image_ref find(std::string_view id, int width);

  // Keeps `scaled` (an image in memory) for image `id` at `width`, forgetting the least recently
  // used pictures until it fits. A picture larger than the whole bound is not kept.
  void keep(std::string_view id, int width, VipsImage* scaled);

  // Forgets every picture of image `id` (an upload the store forgot).
  void forget(std::string_view id);

 private:
  struct entry {
    std::string id;
    int width;
    tools::image_ref image;
    size_t bytes;
  };
  size_t max_bytes_;
  std::mutex mutex_;
  std::list<entry> entries_;  // most recently used first
  size_t bytes_ = 0;
};

}  // namespace colorphrase::serve
