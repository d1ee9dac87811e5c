// Asking the operating system how much of a memory range may be read, without touching it.
#pragma once

#include <cstddef>

namespace colorphrase {

// How many bytes from `at`, up to `length` (at most 16), may be read: the readable prefix.
size_t readable_prefix(const void* at, size_t length) noexcept;

namespace platform_detail {
// The probes behind readable_prefix, exposed so that each can be tested on its own.
// Each returns the readable prefix, or -1 when the operating system refuses the probe.
long probe_with_process_vm_readv(const void* at, size_t length) noexcept;
long probe_with_pipe_write(const void* at, size_t length) noexcept;
}  // namespace platform_detail

}  // namespace colorphrase
