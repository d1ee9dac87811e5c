// SPDX-License-Identifier: Apache-2.0
#include "serve/connection_registry.h"

#include <sys/socket.h>

#include <algorithm>

namespace colorphrase::serve {

// Keeps the open connections in a list under one mutex and makes room by shutting down idle ones.
// admit adds an entry, mark_busy and mark_idle switch its state, and release has to come before
// the socket is closed, so that an eviction cannot hit a reused descriptor. An evicted entry stays
// listed until its release but no longer counts towards the caps.
bool connection_registry::admit(int fd, const std::string& address, ticket* out) {
  const std::lock_guard<std::mutex> lock(mutex_);
  auto live = [](const entry& e) { return !e.evicted; };
  auto same_address = [&](const entry& e) { return live(e) && e.address == address; };
  // Shuts down the connection waiting longest among those `matches` picks; false when none waits.
  auto evict = [&](auto matches) {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->idle && matches(*it) &&
          (oldest == entries_.end() || it->idle_since < oldest->idle_since))
        oldest = it;
    if (oldest == entries_.end()) return false;
    oldest->evicted = true;
    // Wakes its thread, which closes the socket once it has let go of its ticket.
    ::shutdown(oldest->fd, SHUT_RDWR);
    return true;
  };
  // The address's cap goes first because an eviction there also lowers the total: with 64 of 128
  // from one address, shutting one down leaves 127, and the second test passes.
  if (static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), same_address)) >=
          caps_.per_address &&
      !evict(same_address))
    return false;
  if (static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), live)) >= caps_.in_all &&
      !evict(live))
    return false;
  entries_.push_back(entry{fd, address, true, false, ++stamp_});
  *out = std::prev(entries_.end());
  return true;
}

bool connection_registry::mark_busy(ticket t) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Eviction and this test share the mutex, so a connection either turns busy first and is spared,
  // or learns here that it was shut down.
  if (t->evicted) return false;
  t->idle = false;
  return true;
}

void connection_registry::mark_idle(ticket t) {
  const std::lock_guard<std::mutex> lock(mutex_);
  t->idle = true;
  t->idle_since = ++stamp_;
}

void connection_registry::release(ticket t) {
  const std::lock_guard<std::mutex> lock(mutex_);
  entries_.erase(t);
}

}  // namespace colorphrase::serve
