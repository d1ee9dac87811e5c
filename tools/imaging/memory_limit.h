// SPDX-License-Identifier: Apache-2.0
// Running within an address-space limit (ulimit -v): glibc reserves 64 MiB of address space for
// each thread's own malloc arena, so libvips' default of a thread per core can exhaust a limit
// that the image itself fits in easily.
#pragma once

namespace colorphrase::tools {

// Under a finite RLIMIT_AS or RLIMIT_DATA, every thread allocates from one arena. Call before
// any thread starts.
void fit_allocator_to_memory_limit();

}  // namespace colorphrase::tools
