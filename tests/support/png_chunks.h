// SPDX-License-Identifier: Apache-2.0
// PNG files written chunk by chunk, for tests of what a loader does with odd or hostile chunks:
// text that expands to far more than the file, profiles, many chunks.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace colorphrase::test_support {

inline std::string png_chunk(const std::string& type, const std::string& data) {
  std::string chunk;
  for (const int shift : {24, 16, 8, 0}) chunk += static_cast<char>(data.size() >> shift);
  chunk += type + data;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  for (const int shift : {24, 16, 8, 0}) chunk += static_cast<char>(crc >> shift);
  return chunk;
}

inline std::string deflated(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 9);
  out.resize(size);
  return out;
}

// A zTXt chunk whose text is `bytes` bytes of one letter (a few hundred times smaller packed).
inline std::string ztxt_chunk(const std::string& keyword, size_t bytes) {
  return png_chunk("zTXt", keyword + std::string("\0\0", 2) + deflated(std::string(bytes, 'a')));
}

// A 1 x 1 RGB PNG (one red pixel) with `extra` chunks between its header and its pixels.
inline std::string png_with_chunks(const std::vector<std::string>& extra) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  png += png_chunk("IHDR", std::string("\0\0\0\1\0\0\0\1\x08\x02\0\0\0", 13));
  for (const std::string& chunk : extra) png += chunk;
  png += png_chunk("IDAT", deflated(std::string("\0\xff\0\0", 4)));
  png += png_chunk("IEND", "");
  return png;
}

}  // namespace colorphrase::test_support
