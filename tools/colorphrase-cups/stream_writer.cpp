// SPDX-License-Identifier: Apache-2.0
#include "stream_writer.h"

#include <unistd.h>

#include <cerrno>

namespace colorphrase::cups {

// Passes libcups's output to a file descriptor; `self` must be the stream_writer given to libcups
// along with this callback.
ssize_t stream_writer::callback(void* self, unsigned char* data, size_t length) {
  return static_cast<stream_writer*>(self)->write(data, length);
}

ssize_t stream_writer::write(const unsigned char* data, size_t length) {
  size_t done = 0;
  // One write may take only part: after 4096 of 10000 bytes, the next asks for 5904.
  while (done < length) {
    const ssize_t put = ::write(fd_, data + done, length - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return -1;
    }
    done += static_cast<size_t>(put);
  }
  return static_cast<ssize_t>(length);
}

}  // namespace colorphrase::cups
