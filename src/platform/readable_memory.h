// Asking the operating system how much of a memory range may be read, without touching it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace colorphrase {

// How many bytes from `at`, up to `length` (at most 32), may be read: the readable prefix.
size_t readable_prefix(const void* at, size_t length) noexcept;

// Memory is readable or not a whole page at a time: once one byte of a page was found readable,
// the rest of that page is too. This remembers how far a text was found readable, so that reading
// it word by word costs a probe per page rather than per word.
class readable_extent {
 public:
  // True when `length` bytes from `at` may be read. Texts are read forward: `at` never lies
  // before the first position asked about.
  bool covers(const char* at, size_t length) noexcept;

 private:
  uintptr_t verified_end_ = 0;  // every byte before it (from the first asked) is readable
};

namespace platform_detail {
// The probes behind readable_prefix, exposed so that each can be tested on its own.
// Each returns the readable prefix, or -1 when the operating system refuses the probe.
long probe_with_process_vm_readv(const void* at, size_t length) noexcept;
long probe_with_pipe_write(const void* at, size_t length) noexcept;
}  // namespace platform_detail

}  // namespace colorphrase
