#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/readable_memory.h"

namespace colorphrase {

namespace {
constexpr size_t max_probe = 32;
}

namespace platform_detail {

long probe_with_process_vm_readv(const void* at, size_t length) noexcept {
  if (length > max_probe) length = max_probe;
  // One single-byte element per byte: a transfer stops at the first unreadable element, so the
  // count read is exactly the readable prefix.
  unsigned char sink[max_probe];
  iovec local{sink, length};
  iovec remote[max_probe];
  for (size_t i = 0; i < length; ++i)
    remote[i] = iovec{const_cast<unsigned char*>(static_cast<const unsigned char*>(at)) + i, 1};
  const ssize_t got = process_vm_readv(getpid(), &local, 1, remote, length, 0);
  if (got >= 0) return got;
  if (errno == EFAULT) return 0;
  return -1;  // ENOSYS, EPERM under a seccomp filter, ...
}

long probe_with_pipe_write(const void* at, size_t length) noexcept {
  if (length > max_probe) length = max_probe;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  // The kernel copies from our memory and answers EFAULT where it cannot; 16 bytes always fit
  // in an empty pipe.
  long readable = 0;
  const auto* bytes = static_cast<const unsigned char*>(at);
  for (; static_cast<size_t>(readable) < length; ++readable) {
    ssize_t written;
    do {
      written = write(ends[1], bytes + readable, 1);
    } while (written < 0 && errno == EINTR);
    if (written == 1) continue;
    if (written < 0 && errno != EFAULT) readable = -1;
    break;
  }
  close(ends[0]);
  close(ends[1]);
  return readable;
}

}  // namespace platform_detail

bool readable_extent::covers(const char* at, size_t length) noexcept {
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(at), end = start + length;
  if (verified_end_ == 0 || start > verified_end_) verified_end_ = start;
  while (verified_end_ < end) {
    // An address worked out from page arithmetic; the probe only asks the kernel about it.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    if (readable_prefix(reinterpret_cast<const void*>(verified_end_), 1) != 1) return false;
    verified_end_ = (verified_end_ | (page - 1)) + 1;
  }
  return true;
}

size_t readable_prefix(const void* at, size_t length) noexcept {
  if (length > max_probe) length = max_probe;
  if (length == 0) return 0;
  long readable = platform_detail::probe_with_process_vm_readv(at, length);
  if (readable < 0) readable = platform_detail::probe_with_pipe_write(at, length);
  // Last resort when every probe is refused: the host guarantees a valid text.
  if (readable < 0) return length;
  return static_cast<size_t>(readable);
}

}  // namespace colorphrase
