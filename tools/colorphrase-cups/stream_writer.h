// SPDX-License-Identifier: Apache-2.0
// The output side of libcups: every byte libcups hands over written to a file descriptor, the
// first failure kept for the messages.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace colorphrase::cups {

class stream_writer {
 public:
  explicit stream_writer(int fd) : fd_(fd) {}

  // For cupsRasterOpenIO.
  static ssize_t callback(void* self, unsigned char* data, size_t length);

  // The errno of the first write that failed, or 0.
  int error() const { return error_; }

 private:
  ssize_t write(const unsigned char* data, size_t length);

  int fd_;
  int error_ = 0;
};

}  // namespace colorphrase::cups
