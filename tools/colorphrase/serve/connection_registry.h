// SPDX-License-Identifier: Apache-2.0
// The server's open connections, counted per client address and in all. A connection that waits
// for its next request may be closed to make room for a new one; one in the middle of a request
// is left to finish (its own time limit ends it).
#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <string>

namespace colorphrase::serve {

struct connection_caps {
  size_t per_address = 64;
  size_t in_all = 128;
};

class connection_registry {
 public:
  struct entry;
  using ticket = std::list<entry>::iterator;

  explicit connection_registry(connection_caps caps) : caps_(caps) {}

  // Counts a new connection from `address` on socket `fd`. When a cap is reached, the connection
  // of that address (or, for the cap in all, of any) that has waited longest between requests is
  // shut down for it; when none waits, the new one is refused (false).
  bool admit(int fd, const std::string& address, ticket* out);

  // A connection starts a request (false when it was shut down meanwhile) or waits again.
  bool mark_busy(ticket t);
  void mark_idle(ticket t);

  // Forgets a connection; its socket may be closed only after this.
  void release(ticket t);

 private:
  connection_caps caps_;
  std::mutex mutex_;
  std::list<entry> entries_;  // oldest first
  unsigned long stamp_ = 0;   // orders the waiting connections: a counter is as good as a clock
};

struct connection_registry::entry {
  int fd;
  std::string address;
  bool idle = true;
  bool evicted = false;
  unsigned long idle_since = 0;  // the registry's stamp when it last began to wait
};

}  // namespace colorphrase::serve
