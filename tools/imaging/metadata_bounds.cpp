// SPDX-License-Identifier: Apache-2.0
#include "imaging/metadata_bounds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

namespace colorphrase::tools {

namespace {

constexpr std::string_view png_signature{"\x89PNG\r\n\x1a\n", 8};

uint32_t big_endian(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

// The size `compressed` expands to, counted up to `limit`: limit + 1 means "more than limit"
// (also for data that is not a valid stream, which the loader would refuse anyway).
size_t expanded_size(std::string_view compressed, size_t limit) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return limit + 1;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(std::min<size_t>(compressed.size(), UINT32_MAX));
  unsigned char scratch[65536];
  size_t total = 0;
  int status = Z_OK;
  while (status == Z_OK && total <= limit) {
    stream.next_out = scratch;
    stream.avail_out = sizeof scratch;
    status = inflate(&stream, Z_NO_FLUSH);
    total += sizeof scratch - stream.avail_out;
    if (status == Z_BUF_ERROR && stream.avail_in == 0) break;  // truncated
  }
  inflateEnd(&stream);
  return status == Z_STREAM_END || status == Z_OK ? std::min(total, limit + 1) : limit + 1;
}

// A metadata chunk's size once loaded, counted up to `limit`; 0 for chunks that are not
// metadata.
size_t chunk_metadata_size(std::string_view type, std::string_view data, size_t limit) {
  if (type == "tEXt" || type == "eXIf") return data.size();
  const size_t keyword_end = data.find('\0');
  if (keyword_end == std::string_view::npos) return data.size();
  if (type == "zTXt" || type == "iCCP")  // keyword, 0, method, compressed data
    return keyword_end + 2 <= data.size() ? expanded_size(data.substr(keyword_end + 2), limit)
                                          : data.size();
  if (type == "iTXt") {  // keyword, 0, compressed?, method, language, 0, keyword, 0, text
    if (keyword_end + 3 > data.size() || data[keyword_end + 1] == 0) return data.size();
    const size_t language_end = data.find('\0', keyword_end + 3);
    const size_t translated_end =
        language_end == std::string_view::npos ? language_end : data.find('\0', language_end + 1);
    return translated_end == std::string_view::npos
               ? data.size()
               : expanded_size(data.substr(translated_end + 1), limit);
  }
  return 0;
}

std::string size_text(size_t bytes) {
  if (bytes >= (size_t{1} << 20)) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (size_t{1} << 10)) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::string bounds_text() {
  return "at most " + size_text(max_metadata_item_bytes) + " an item and " +
         size_text(max_metadata_bytes) + " in all are kept, a profile up to " +
         size_text(max_profile_bytes);
}

// What a field is called in a note.
std::string field_label(const std::string& name) {
  if (name == "exif-data") return "the EXIF data";
  if (name == "xmp-data") return "the XMP data";
  if (name == "iptc-data") return "the IPTC data";
  if (name == "icc-profile-data") return "the ICC profile";
  if (name.find("comment") != std::string::npos) return "the comment \"" + name + "\"";
  return "the metadata \"" + name + "\"";
}

size_t field_size(VipsImage* image, const char* name) {
  const GType type = vips_image_get_typeof(image, name);
  if (type == VIPS_TYPE_BLOB) {
    const void* data = nullptr;
    size_t length = 0;
    return vips_image_get_blob(image, name, &data, &length) == 0 ? length : 0;
  }
  if (type != G_TYPE_STRING && type != VIPS_TYPE_REF_STRING) return 0;
  // Measured on a copy of the value: vips_image_get_string hands out a string that its own
  // copy of a plain string field frees before it returns.
  GValue value = G_VALUE_INIT;
  if (vips_image_get(image, name, &value) != 0) return 0;
  const char* text =
      type == G_TYPE_STRING
          ? g_value_get_string(&value)
          : static_cast<const char*>(static_cast<VipsArea*>(g_value_get_boxed(&value))->data);
  const size_t size = text != nullptr ? std::strlen(text) : 0;
  g_value_unset(&value);
  return size;
}

// Calls `each(name, size)` for every text and binary field of `image`.
template <typename Each>
void for_each_field(VipsImage* image, Each each) {
  gchar** names = vips_image_get_fields(image);
  for (gchar** name = names; name != nullptr && *name != nullptr; ++name) {
    const size_t size = field_size(image, *name);
    if (size > 0) each(std::string(*name), size);
  }
  g_strfreev(names);
  vips_error_clear();
}

}  // namespace

bool is_png(std::string_view head) { return head.starts_with(png_signature); }

namespace {

using byte_range = std::pair<uint64_t, uint64_t>;  // offset and length
// Reads `length` bytes at `offset` into `out`; false when they cannot be read.
using byte_reader = std::function<bool(uint64_t offset, size_t length, std::string* out)>;

// The chunks of a PNG of `size` bytes whose text or profile would expand past the bounds. Only
// chunk heads and metadata chunks are read; a compressed chunk much larger than its bound would
// expand past it and is not read at all.
std::vector<byte_range> oversized_png_chunks(uint64_t size, const byte_reader& read) {
  std::vector<byte_range> dropped;
  size_t kept = 0;
  std::string head;
  std::string data;
  for (uint64_t at = png_signature.size(); size - at >= 12;) {
    if (!read(at, 8, &head)) break;
    const uint64_t length = big_endian(head.data());
    const std::string_view type = std::string_view(head).substr(4, 4);
    if (length > size - at - 12) {
      // A chunk longer than the file: libpng would allocate what it claims before finding the
      // end. The file is cut there; the loader then says it is truncated (pixel data is left
      // for the loader to read and report).
      if (type != "IDAT") dropped.emplace_back(at, size - at);
      break;
    }
    const bool profile = type == "iCCP";
    const bool compressed = profile || type == "zTXt" || type == "iTXt";
    const bool metadata = compressed || type == "tEXt" || type == "eXIf";
    const size_t item_limit = profile ? max_profile_bytes : max_metadata_item_bytes;
    // Past the bound in all, a chunk is measured only up to what is left.
    const size_t limit = profile ? item_limit : std::min(item_limit, max_metadata_bytes - kept);
    size_t item = 0;
    if (!metadata) {
      item = 0;
    } else if (!compressed || length > limit + (limit >> 6) + 1024) {
      item = length;
    } else if (read(at + 8, length, &data)) {
      item = chunk_metadata_size(type, data, limit);
    }
    if (item > limit)
      dropped.emplace_back(at, length + 12);
    else if (!profile)
      kept += item;
    at += length + 12;
    if (type == "IEND") break;
  }
  return dropped;
}

// `whole` without the `dropped` ranges.
std::string without(std::string_view whole, const std::vector<byte_range>& dropped) {
  std::string copy;
  copy.reserve(whole.size());
  uint64_t from = 0;
  for (const auto& [offset, length] : dropped) {
    copy.append(whole.substr(from, offset - from));
    from = offset + length;
  }
  copy.append(whole.substr(from));
  return copy;
}

void note_dropped(size_t count, std::vector<std::string>* notes) {
  if (notes != nullptr)
    notes->push_back("dropped " + std::to_string(count) +
                     (count == 1 ? " text or profile chunk" : " text or profile chunks") +
                     " that would expand past the bounds on metadata (" + bounds_text() + ")");
}

}  // namespace

std::optional<std::string> png_within_bounds(std::string_view png,
                                             std::vector<std::string>* notes) {
  if (!is_png(png)) return std::nullopt;
  const std::vector<byte_range> dropped =
      oversized_png_chunks(png.size(), [&](uint64_t offset, size_t length, std::string* out) {
        out->assign(png.substr(offset, length));
        return true;
      });
  if (dropped.empty()) return std::nullopt;
  note_dropped(dropped.size(), notes);
  return without(png, dropped);
}

std::optional<std::string> png_file_within_bounds(const std::string& path,
                                                  std::vector<std::string>* notes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;  // the loader reports it
  struct stat info {};
  std::optional<std::string> result;
  auto read = [fd](uint64_t offset, size_t length, std::string* out) {
    out->resize(length);
    size_t done = 0;
    while (done < length) {
      const ssize_t n =
          ::pread(fd, out->data() + done, length - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  };
  std::string head;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && read(0, 8, &head) && is_png(head)) {
    const auto size = static_cast<uint64_t>(info.st_size);
    const std::vector<byte_range> dropped = oversized_png_chunks(size, read);
    std::string whole;
    if (!dropped.empty() && read(0, size, &whole)) {
      note_dropped(dropped.size(), notes);
      result = without(whole, dropped);
    }
  }
  ::close(fd);
  return result;
}

std::vector<std::string> oversized_metadata(VipsImage* image, std::vector<std::string>* notes) {
  std::vector<std::pair<std::string, size_t>> fields;
  for_each_field(
      image, [&](std::string name, size_t size) { fields.emplace_back(std::move(name), size); });
  std::vector<std::string> oversized;
  size_t kept = 0;
  for (auto& [name, size] : fields) {
    const bool profile = name == "icc-profile-data";
    const bool fits = profile
                          ? size <= max_profile_bytes
                          : size <= max_metadata_item_bytes && kept + size <= max_metadata_bytes;
    if (fits) {
      if (!profile) kept += size;
      continue;
    }
    if (notes != nullptr)
      notes->push_back("dropped " + field_label(name) + " (" + size_text(size) + "; " +
                       bounds_text() + ")");
    oversized.push_back(std::move(name));
  }
  return oversized;
}

size_t metadata_bytes(VipsImage* image) {
  size_t total = 0;
  for_each_field(image, [&](const std::string&, size_t size) { total += size; });
  return total;
}

}  // namespace colorphrase::tools
