// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/readable_memory.h"

namespace colorphrase {

namespace {
constexpr size_t max_probe = 32;

uintptr_t page_size() {
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return page;
}

uintptr_t end_of_page(uintptr_t address) { return (address | (page_size() - 1)) + 1; }
}  // namespace

namespace platform_detail {

long probe_with_process_vm_readv(const void* at, size_t length) noexcept {
  if (length > max_probe) length = max_probe;
  // A byte at a time, so that nothing after a zero byte is read; a transfer fails with EFAULT
  // at the first unreadable byte.
  const auto* bytes = static_cast<const unsigned char*>(at);
  for (size_t i = 0; i < length; ++i) {
    unsigned char byte;
    iovec local{&byte, 1};
    iovec remote{const_cast<unsigned char*>(bytes) + i, 1};
    const ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    if (got == 1) {
      if (byte == 0) return static_cast<long>(i + 1);
      continue;
    }
    if (got < 0 && errno != EFAULT && i == 0) return -1;  // ENOSYS, EPERM under seccomp, ...
    return static_cast<long>(i);
  }
  return static_cast<long>(length);
}

long probe_with_pipe_write(const void* at, size_t length) noexcept {
  if (length > max_probe) length = max_probe;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  // The kernel copies from our memory and answers EFAULT where it cannot; 32 bytes always fit
  // in an empty pipe. A byte the kernel could copy may be read here too.
  long readable = 0;
  const auto* bytes = static_cast<const unsigned char*>(at);
  for (; static_cast<size_t>(readable) < length; ++readable) {
    ssize_t written;
    do {
      written = write(ends[1], bytes + readable, 1);
    } while (written < 0 && errno == EINTR);
    if (written == 1) {
      if (bytes[readable] == 0) {
        ++readable;
        break;
      }
      continue;
    }
    if (written < 0 && errno != EFAULT) readable = -1;
    break;
  }
  close(ends[0]);
  close(ends[1]);
  return readable;
}

}  // namespace platform_detail

long probe_readable_prefix(const void* at, size_t length) noexcept {
  if (length > max_probe) length = max_probe;
  if (length == 0) return 0;
  const long readable = platform_detail::probe_with_process_vm_readv(at, length);
  return readable >= 0 ? readable : platform_detail::probe_with_pipe_write(at, length);
}

size_t readable_prefix(const void* at, size_t length) noexcept {
  const long readable = probe_readable_prefix(at, length);
  return readable < 0 ? 0 : static_cast<size_t>(readable);
}

void readable_extent::note_start(const char* at) noexcept {
  if (first_page_end_ == 0) first_page_end_ = end_of_page(reinterpret_cast<uintptr_t>(at));
}

bool readable_extent::covers(const char* at, size_t length) noexcept {
  note_start(at);
  const uintptr_t start = reinterpret_cast<uintptr_t>(at), end = start + length;
  if (verified_end_ == 0 || start > verified_end_) verified_end_ = start;
  while (verified_end_ < end) {
    // A zero before the next page ends the text there: asking about that page would read past
    // the text. The caller then reads up to the zero through readable_prefix.
    for (const char* byte = at; byte < at + (verified_end_ - start); ++byte)
      if (*byte == 0) return false;
    // An address worked out from page arithmetic; the probe only asks the kernel about it.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    const long readable = probe_(reinterpret_cast<const void*>(verified_end_), 1);
    if (readable < 0) return end <= first_page_end_;  // cannot tell: the first page only
    if (readable != 1) return false;
    verified_end_ = end_of_page(verified_end_);
  }
  return true;
}

size_t readable_extent::readable_prefix(const char* at, size_t length) noexcept {
  note_start(at);
  if (length > max_probe) length = max_probe;
  const long readable = probe_(at, length);
  if (readable >= 0) return static_cast<size_t>(readable);
  // Cannot tell: the bytes of the first page, up to and including a zero among them.
  const uintptr_t start = reinterpret_cast<uintptr_t>(at);
  size_t known = start < first_page_end_ ? first_page_end_ - start : 0;
  if (known > length) known = length;
  for (size_t i = 0; i < known; ++i)
    if (at[i] == 0) return i + 1;
  return known;
}

}  // namespace colorphrase
