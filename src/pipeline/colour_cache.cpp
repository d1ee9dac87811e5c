// SPDX-License-Identifier: Apache-2.0
#include "pipeline/colour_cache.h"

#include <new>

#include "platform/zeroed_table.h"

namespace colorphrase {

colour_cache* colour_cache::make() noexcept {
  static_assert(std::atomic_ref<uint32_t>::is_always_lock_free);
  // Zeroed: no word is marked known. Pages are only taken when a colour in them is first met.
  auto* words = static_cast<uint32_t*>(allocate_zeroed_table(colour_cache_bytes));
  if (words == nullptr) return nullptr;
  auto* cache = new (std::nothrow) colour_cache(words);
  if (cache == nullptr) free_zeroed_table(words, colour_cache_bytes);
  return cache;
}

void colour_cache::release(colour_cache* cache) noexcept {
  if (cache == nullptr) return;
  free_zeroed_table(cache->words_, colour_cache_bytes);
  delete cache;
}

}  // namespace colorphrase
