// SPDX-License-Identifier: Apache-2.0
#include "imaging/tiff_fields.h"

#include "imaging/format_policy.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace colorphrase::tools {

namespace {

// An image held in memory, read by libtiff through its client procedures.
struct memory_file {
  // Not owned: the string must stay alive and unchanged until the TIFF handle is closed.
  const std::string* bytes;
  toff_t position = 0;
};

// Gives at most what is left: at position 90 of 100 bytes, a request for 20 returns 10. A position
// at or past the end leaves 0, which libtiff sees as a short read.
tmsize_t read_memory(thandle_t handle, void* into, tmsize_t size) {
  auto* file = static_cast<memory_file*>(handle);
  const toff_t left = file->bytes->size() - std::min<toff_t>(file->position, file->bytes->size());
  const auto count = static_cast<tmsize_t>(std::min<toff_t>(left, static_cast<toff_t>(size)));
  std::memcpy(into, file->bytes->data() + file->position, static_cast<size_t>(count));
  file->position += static_cast<toff_t>(count);
  return count;
}

tmsize_t write_nothing(thandle_t, void*, tmsize_t) { return 0; }

// Moves the position without checking it against the size; read_memory does that when bytes are
// asked for.
toff_t seek_memory(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<memory_file*>(handle);
  const toff_t base = whence == SEEK_CUR   ? file->position
                      : whence == SEEK_END ? file->bytes->size()
                                           : 0;
  file->position = base + offset;
  return file->position;
}

int close_nothing(thandle_t) { return 0; }
toff_t memory_size(thandle_t handle) { return static_cast<memory_file*>(handle)->bytes->size(); }
// Returning 0 says that the file cannot be mapped, so libtiff goes through read_memory and
// seek_memory.
int map_nothing(thandle_t, void**, toff_t*) { return 0; }
void unmap_nothing(thandle_t, void*, toff_t) {}

// libvips reads the file and says what is wrong with it; this look is quiet.
int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The saver's name for a libtiff code, or null for no compression and for codes not listed here;
// both deflate codes share one name.
const char* compression_name(uint16_t compression) {
  switch (compression) {
    case COMPRESSION_LZW:
      return "lzw";
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
      return "deflate";
    case COMPRESSION_JPEG:
      return "jpeg";
    case COMPRESSION_PACKBITS:
      return "packbits";
    case COMPRESSION_ZSTD:
      return "zstd";
    case COMPRESSION_WEBP:
      return "webp";
    default:
      return nullptr;
  }
}

}  // namespace

// Each early return gives the defaults: no save options, codes for no compression and no
// predictor, and a resolution not in question. A source libtiff cannot open, such as a PNG, ends
// that way too.
tiff_fields read_tiff_fields(const image_source& source) {
  tiff_fields fields;
  std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                           TIFFOpenOptionsFree);
  if (!options) return fields;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quiet, nullptr);
  memory_file memory{source.bytes};
  // Bytes in memory take precedence over the path. The "m" in the mode turns off memory mapping,
  // and `memory` is a local that outlives the handle, which is closed before the return.
  TIFF* tiff =
      source.bytes != nullptr
          ? TIFFClientOpenExt("memory", "rm", &memory, read_memory, write_nothing, seek_memory,
                              close_nothing, memory_size, map_nothing, unmap_nothing, options.get())
          : TIFFOpenExt(source.path.c_str(), "rm", options.get());
  if (tiff == nullptr) return fields;
  uint16_t compression = COMPRESSION_NONE;
  uint16_t predictor = PREDICTOR_NONE;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  const char* name = compression_name(compression);
  std::string result = name != nullptr ? std::string("compression=") + name : "";
  // The predictor is a tag of these codecs alone, so it is asked for only with them. An LZW file
  // with horizontal differencing gives "compression=lzw,predictor=horizontal"; another predictor
  // is left out of the options.
  if (name != nullptr &&
      (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE ||
       compression == COMPRESSION_DEFLATE || compression == COMPRESSION_ZSTD) &&
      TIFFGetField(tiff, TIFFTAG_PREDICTOR, &predictor) == 1 && predictor == PREDICTOR_HORIZONTAL)
    result += ",predictor=horizontal";
  // The quality is set here rather than taken from the input; tiff_page_writer::add_page uses the
  // same 92, so both ways of writing agree.
  if (compression == COMPRESSION_JPEG) result += ",Q=92";
  fields.compression = std::move(result);
  // Without a name the codes fall back to none as well, so that they and the save options describe
  // the same output.
  fields.compression_code = name != nullptr ? compression : COMPRESSION_NONE;
  fields.predictor_code = name != nullptr ? predictor : PREDICTOR_NONE;
  uint16_t unit = RESUNIT_INCH;
  float resolution = 0;
  // The plain getter fails for a tag the file does not have, so a missing unit is not taken for
  // "none": both tags must be present.
  fields.resolution_without_unit = TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &resolution) == 1 &&
                                   TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &unit) == 1 &&
                                   unit == RESUNIT_NONE;
  TIFFClose(tiff);
  return fields;
}

bool resolution_in_inches(image_ref* image, std::string* text) {
  // The number as written in the file, which libvips took as pixels per millimetre. Read as dots
  // per inch, 72 becomes 72 / 25.4, about 2.835 per millimetre.
  const double dots = vips_image_get_xres(image->get());
  image_ref inches;
  if (vips_copy(image->get(), inches.out(), "xres", dots / 25.4, "yres",
                vips_image_get_yres(image->get()) / 25.4, nullptr) != 0) {
    *text = take_vips_error();
    return false;
  }
  // Set on the copy, which replaces the caller's image only once everything has succeeded; on
  // failure the caller's image stays as it was.
  vips_image_set_string(inches.get(), "resolution-unit", "in");
  *image = std::move(inches);
  // "%g" drops trailing zeros, so the note says 72 and not 72.000000; it names the horizontal
  // resolution only.
  char number[32];
  std::snprintf(number, sizeof number, "%g", dots);
  *text = rule_text(input_case::resolution_no_unit, number);
  return true;
}

}  // namespace colorphrase::tools
