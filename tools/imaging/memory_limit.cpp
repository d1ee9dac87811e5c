// SPDX-License-Identifier: Apache-2.0
#include "imaging/memory_limit.h"

#include <malloc.h>
#include <sys/resource.h>

#include <initializer_list>

namespace colorphrase::tools {

void fit_allocator_to_memory_limit() {
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      // Threads then contend for one lock when they allocate; libvips allocates per region,
      // not per pixel, so that costs little.
      ::mallopt(M_ARENA_MAX, 1);
      return;
    }
  }
}

}  // namespace colorphrase::tools
