// SPDX-License-Identifier: Apache-2.0
#include "serve/scaled_cache.h"

namespace colorphrase::serve {

using tools::image_ref;

// Holds recently used scaled pictures in a list ordered by last use, all three methods sharing one
// mutex. A hit moves its entry to the front, and making room drops entries from the back. `bytes_`
// must equal the sum of the entries' sizes, so each insertion or removal adjusts it.
image_ref scaled_cache::find(std::string_view id, int width) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->id != id || it->width != width) continue;
    entries_.splice(entries_.begin(), entries_, it);
    // The returned reference takes over this count. Taken under the lock, it keeps the picture
    // alive if another thread evicts it.
    g_object_ref(it->image.get());
    return image_ref(it->image.get());
  }
  return image_ref();
}

void scaled_cache::keep(std::string_view id, int width, VipsImage* scaled) {
  const size_t size = VIPS_IMAGE_SIZEOF_IMAGE(scaled);
  // Checked first, because otherwise the loop below would empty the cache and still find no room.
  if (size > max_bytes_) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  for (const entry& e : entries_)
    if (e.id == id && e.width == width) return;  // another request made it meanwhile
  while (!entries_.empty() && bytes_ + size > max_bytes_) {
    bytes_ -= entries_.back().bytes;
    entries_.pop_back();
  }
  g_object_ref(scaled);
  entries_.push_front(entry{std::string(id), width, image_ref(scaled), size});
  bytes_ += size;
}

void scaled_cache::forget(std::string_view id) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->id == id) {
      bytes_ -= it->bytes;
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace colorphrase::serve
