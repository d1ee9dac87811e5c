// SPDX-License-Identifier: Apache-2.0
#include "stream_reader.h"

#include <cups/raster.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "page_geometry.h"

namespace colorphrase::cups {

namespace {

bool is_apple_sync(uint32_t sync) {
  return sync == CUPS_RASTER_SYNCapple || sync == CUPS_RASTER_REVSYNCapple;
}

bool is_compressed_sync(uint32_t sync) {
  return sync == CUPS_RASTER_SYNCv2 || sync == CUPS_RASTER_REVSYNCv2 || is_apple_sync(sync);
}

bool is_reversed_sync(uint32_t sync) {
  return sync == CUPS_RASTER_REVSYNC || sync == CUPS_RASTER_REVSYNCv1 ||
         sync == CUPS_RASTER_REVSYNCv2;
}

// Apple raster: a 32-byte page header after a 12-byte file header, big-endian, with the bits per
// pixel in its first byte and the width and height at bytes 12 and 16. CUPS and PWG raster: the
// page header structure, in the byte order the sync word shows.
constexpr size_t apple_header_size = 32;

uint32_t big_endian_at(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

uint32_t field_at(const std::vector<unsigned char>& header, size_t offset, bool reversed) {
  uint32_t value = 0;
  std::memcpy(&value, header.data() + offset, sizeof value);
  return reversed ? __builtin_bswap32(value) : value;
}

// The sizes libcups allocates from, checked against the filter's limits.
std::string raw_header_problem(uint32_t sync, const std::vector<unsigned char>& header) {
  if (is_apple_sync(sync)) {
    const uint32_t width = big_endian_at(&header[12]), height = big_endian_at(&header[16]);
    return size_problem(width, height, (uint64_t{width} * header[0] + 7) / 8);
  }
  const bool reversed = is_reversed_sync(sync);
  const uint32_t width = field_at(header, offsetof(cups_page_header2_t, cupsWidth), reversed);
  const uint32_t height = field_at(header, offsetof(cups_page_header2_t, cupsHeight), reversed);
  const uint32_t bits = field_at(header, offsetof(cups_page_header2_t, cupsBitsPerPixel), reversed);
  const uint32_t line = field_at(header, offsetof(cups_page_header2_t, cupsBytesPerLine), reversed);
  return size_problem(width, height, std::max<uint64_t>(line, (uint64_t{width} * bits + 7) / 8));
}

}  // namespace

stream_reader::stream_reader(int fd) : fd_(fd), buffer_(size_t{64} * 1024) {}

ssize_t stream_reader::callback(void* self, unsigned char* data, size_t length) {
  return static_cast<stream_reader*>(self)->read(data, length);
}

uint32_t stream_reader::sync() const {
  uint32_t value = 0;
  std::memcpy(&value, head_, sizeof value);
  return value;
}

unsigned stream_reader::apple_page_count() const { return big_endian_at(&head_[8]); }

void stream_reader::expect_header_at(uint64_t position) {
  header_at_ = position;
  header_checked_ = false;
}

ssize_t stream_reader::read(unsigned char* data, size_t length) {
  if (begin_ == end_ && !refill()) return error_ != 0 ? -1 : 0;
  // Larger than any exact read libcups makes of a compressed stream (a header of 1796 bytes,
  // a literal run of at most 128 pixels of 30 bytes), smaller than its read-ahead buffer.
  constexpr size_t read_ahead_threshold = 4096;
  if (delivered_ >= 4 && length > read_ahead_threshold && is_compressed_sync(sync())) {
    length = 1;
  }
  const size_t count = std::min(length, end_ - begin_);
  const unsigned char* from = buffer_.data() + begin_;
  for (size_t i = 0; i < count && delivered_ + i < sizeof head_; ++i) {
    head_[delivered_ + i] = from[i];
  }
  if (!watch_header(from, count)) return -1;
  std::memcpy(data, from, count);
  begin_ += count;
  delivered_ += count;
  return static_cast<ssize_t>(count);
}

bool stream_reader::watch_header(const unsigned char* from, size_t count) {
  if (header_at_ == unknown) {
    if (delivered_ + count < sizeof(uint32_t)) return true;
    header_at_ = is_apple_sync(sync()) ? sizeof head_ : sizeof(uint32_t);
  }
  const size_t size = is_apple_sync(sync()) ? apple_header_size : sizeof(cups_page_header2_t);
  const uint64_t end = header_at_ + size;
  if (header_checked_ || delivered_ + count <= header_at_ || delivered_ >= end) return true;
  header_.resize(size);
  const uint64_t first = std::max(delivered_, header_at_);
  const uint64_t last = std::min<uint64_t>(delivered_ + count, end);
  std::memcpy(header_.data() + (first - header_at_), from + (first - delivered_), last - first);
  if (last < end) return true;
  header_checked_ = true;
  refusal_ = raw_header_problem(sync(), header_);
  return refusal_.empty();
}

bool stream_reader::refill() {
  while (true) {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got > 0) {
      begin_ = 0;
      end_ = static_cast<size_t>(got);
      return true;
    }
    if (got == 0) {
      at_end_ = true;
      return false;
    }
    if (errno != EINTR) {
      error_ = errno;
      return false;
    }
  }
}

}  // namespace colorphrase::cups
