// SPDX-License-Identifier: Apache-2.0
#include "pipeline/colour_cache.h"

#include <cstdlib>
#include <new>

namespace colorphrase {

colour_cache* colour_cache::make() noexcept {
  static_assert(std::atomic_ref<uint32_t>::is_always_lock_free);
  // Zeroed: no word is marked known. calloc's large blocks come from the system untouched, so
  // pages are only taken when a colour in them is first stored.
  auto* words = static_cast<uint32_t*>(std::calloc(colour_cache_words, sizeof(uint32_t)));
  if (words == nullptr) return nullptr;
  auto* cache = new (std::nothrow) colour_cache(words);
  if (cache == nullptr) std::free(words);
  return cache;
}

void colour_cache::release(colour_cache* cache) noexcept {
  if (cache == nullptr) return;
  std::free(cache->words_);
  delete cache;
}

}  // namespace colorphrase
