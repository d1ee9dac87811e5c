// SPDX-License-Identifier: Apache-2.0
// Asking the operating system how much of a memory range may be read, without touching it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace colorphrase {

// How many bytes from `at`, up to `length` (at most 32), may be read: the readable prefix, which
// ends after the first zero byte, so that no probe reads past the end of a text. -1 when the
// operating system refuses every way of asking.
long probe_readable_prefix(const void* at, size_t length) noexcept;

// The same, with 0 where the system cannot tell.
size_t readable_prefix(const void* at, size_t length) noexcept;

// What a text may be read up to, found out as it is read forward. Memory is readable or not a
// whole page at a time, so once one byte of a page was found readable the rest of that page is
// too: a probe per page rather than per word. When the system cannot tell, the rule is the one
// the public header states: only the page that holds the text's first byte (which the host
// passes as a valid pointer) counts as readable.
class readable_extent {
 public:
  using probe_fn = long (*)(const void* at, size_t length) noexcept;
  explicit readable_extent(probe_fn probe = probe_readable_prefix) noexcept : probe_(probe) {}

  // True when `length` bytes from `at` may be read. Texts are read forward: `at` never lies
  // before the first position asked about.
  bool covers(const char* at, size_t length) noexcept;
  // How many bytes from `at`, up to `length` (at most 32), may be read, ending after the first
  // zero byte.
  size_t readable_prefix(const char* at, size_t length) noexcept;

 private:
  void note_start(const char* at) noexcept;

  probe_fn probe_;
  uintptr_t first_page_end_ = 0;  // the end of the page holding the first position asked about
  uintptr_t verified_end_ = 0;    // every byte before it (from the first asked) is readable
};

namespace platform_detail {
// The probes behind probe_readable_prefix, exposed so that each can be tested on its own.
// Each returns the readable prefix (ending after the first zero byte), or -1 when the operating
// system refuses the probe.
long probe_with_process_vm_readv(const void* at, size_t length) noexcept;
long probe_with_pipe_write(const void* at, size_t length) noexcept;
}  // namespace platform_detail

}  // namespace colorphrase
