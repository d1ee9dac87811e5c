// SPDX-License-Identifier: Apache-2.0
#include "encoding_check.h"

#include <sys/types.h>

#include <cstring>
#include <vector>

#include "page_geometry.h"

namespace colorphrase::cups {

namespace {

// Stands in for a file in libcups' I/O callbacks, which receive it as `self`. Writes append and
// reads advance read_at, so one object can be written in full and then read from its start.
struct memory_stream {
  std::vector<unsigned char> bytes;
  size_t read_at = 0;

  static ssize_t write(void* self, unsigned char* data, size_t length) {
    auto& s = *static_cast<memory_stream*>(self);
    s.bytes.insert(s.bytes.end(), data, data + length);
    return static_cast<ssize_t>(length);
  }
  static ssize_t read(void* self, unsigned char* data, size_t length) {
    auto& s = *static_cast<memory_stream*>(self);
    // Once all bytes are consumed the count is 0, which tells libcups that the stream has ended.
    const size_t count = std::min(length, s.bytes.size() - s.read_at);
    std::memcpy(data, s.bytes.data() + s.read_at, count);
    s.read_at += count;
    return static_cast<ssize_t>(count);
  }
};

}  // namespace

const char* encoding_name(cups_mode_t mode) {
  switch (mode) {
    case CUPS_RASTER_WRITE_COMPRESSED:
      return "compressed CUPS raster";
    case CUPS_RASTER_WRITE_PWG:
      return "PWG raster";
    case CUPS_RASTER_WRITE_APPLE:
      return "Apple raster";
    // Every mode without a case of its own, plain CUPS raster included, gets this name.
    default:
      return "CUPS raster";
  }
}

std::string encoding_problem(cups_mode_t mode, const cups_page_header2_t& header) {
  memory_stream stream;
  // libcups takes the header by non-const pointer, so the writer works on a copy and `header`
  // stays the reference for the comparison below.
  cups_page_header2_t copy = header;
  cups_raster_t* writer = cupsRasterOpenIO(&memory_stream::write, &stream, mode);
  const bool written = writer != nullptr && cupsRasterWriteHeader2(writer, &copy) != 0;
  if (writer != nullptr) cupsRasterClose(writer);
  if (!written) return std::string("libcups cannot write its header as ") + encoding_name(mode);

  cups_page_header2_t back;
  std::memset(&back, 0, sizeof back);
  // The reader is not told the mode: it recognises the encoding from the sync word at the start of
  // the stream.
  cups_raster_t* reader = cupsRasterOpenIO(&memory_stream::read, &stream, CUPS_RASTER_READ);
  const bool read = reader != nullptr && cupsRasterReadHeader2(reader, &back) != 0;
  if (reader != nullptr) cupsRasterClose(reader);
  if (!read) return std::string("libcups cannot read its header back from ") + encoding_name(mode);

  // The descriptions are compared, not the raw structs, so a difference counts only if it shows in
  // the text, which is also what the message quotes.
  const page_geometry before = read_geometry(header), after = read_geometry(back);
  if (before.describe() == after.describe()) return "";
  return std::string(encoding_name(mode)) + " cannot carry it (" + before.describe() +
         " would become " + after.describe() + ")";
}

}  // namespace colorphrase::cups
