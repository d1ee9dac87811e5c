// SPDX-License-Identifier: Apache-2.0
// The input side of libcups, with two duties besides reading.
//
// It keeps count of the bytes handed over, so that when no further page header can be read we
// can tell a stream that ended between pages from one that was cut inside a header. For that
// libcups must hold no bytes it has not used: it reads compressed streams ahead into a buffer of
// 64 KiB or more (exact-size reads are never that large), and such a read gets one byte at a
// time here, from our own buffer, so nothing is left over.
//
// And it looks at each page header before libcups has all of it: libcups allocates its line
// buffers from the header's sizes as soon as it has read one, so a header declaring lines of
// 4 GB is refused here, by failing the read of its last byte, and libcups never sees it whole.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace colorphrase::cups {

class stream_reader {
 public:
  explicit stream_reader(int fd);

  // For cupsRasterOpenIO.
  static ssize_t callback(void* self, unsigned char* data, size_t length);

  uint64_t delivered() const { return delivered_; }
  bool reached_end() const { return at_end_; }
  int error() const { return error_; }
  // Why the last page header was refused before libcups read it, or "".
  const std::string& refusal() const { return refusal_; }
  uint32_t sync() const;
  // The page count in the file header of an Apple raster stream, which libcups reads past.
  unsigned apple_page_count() const;

  // A page ended here: the next page header starts at this byte.
  void expect_header_at(uint64_t position);

 private:
  ssize_t read(unsigned char* data, size_t length);
  bool refill();
  // Copies what `count` bytes from `from` hold of the watched header; false when that completes
  // a header that must be refused.
  bool watch_header(const unsigned char* from, size_t count);

  int fd_;
  std::vector<unsigned char> buffer_;
  size_t begin_ = 0, end_ = 0;
  uint64_t delivered_ = 0;
  unsigned char head_[12] = {};  // the sync word and, for Apple raster, the file header
  bool at_end_ = false;
  int error_ = 0;

  static constexpr uint64_t unknown = UINT64_MAX;
  uint64_t header_at_ = unknown;
  bool header_checked_ = false;
  std::vector<unsigned char> header_;
  std::string refusal_;
};

}  // namespace colorphrase::cups
