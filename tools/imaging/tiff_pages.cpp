// SPDX-License-Identifier: Apache-2.0
#include "imaging/tiff_pages.h"

#include <tiffio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "imaging/profile_keeping.h"

namespace colorphrase::tools {

namespace {

TIFF* as_tiff(void* tiff) { return static_cast<TIFF*>(tiff); }

// Each complaint replaces the one before, so failure() reports the latest. Returning 1 marks it as
// handled, which keeps libtiff from passing it on to its global handler and stderr.
int keep_error(TIFF*, void* data, const char* module, const char* format, va_list arguments) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  auto* writer = static_cast<tiff_page_writer*>(data);
  writer->error_text() = std::string(module != nullptr ? module : "libtiff") + ": " + text;
  return 1;
}

int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// libtiff reads and writes the temporary through its descriptor, which atomic_file keeps open
// for the commit.
tiff_page_writer* writer_of(thandle_t handle) { return static_cast<tiff_page_writer*>(handle); }

tmsize_t read_fd(thandle_t handle, void* data, tmsize_t size) {
  return ::read(writer_of(handle)->descriptor(), data, static_cast<size_t>(size));
}

// A single write may take only part of the data, so this goes on until all of it is out. An error
// returns -1 with its errno noted at once, before another call can change it; a write of 0 bytes
// ends the loop with a short count instead of spinning.
tmsize_t write_fd(thandle_t handle, void* data, tmsize_t size) {
  const auto* bytes = static_cast<const char*>(data);
  tmsize_t done = 0;
  while (done < size) {
    const ssize_t written =
        ::write(writer_of(handle)->descriptor(), bytes + done, static_cast<size_t>(size - done));
    if (written < 0) writer_of(handle)->note_write_error(errno);
    if (written <= 0) return written < 0 ? -1 : done;
    done += written;
  }
  return done;
}

// A failed lseek becomes the all-ones offset, the unsigned form of -1.
toff_t seek_fd(thandle_t handle, toff_t offset, int whence) {
  const off_t at = ::lseek(writer_of(handle)->descriptor(), static_cast<off_t>(offset), whence);
  return at < 0 ? static_cast<toff_t>(-1) : static_cast<toff_t>(at);
}

// The descriptor belongs to the atomic_file, which still needs it for the commit, so libtiff must
// not close it.
int close_nothing(thandle_t) { return 0; }

// Finding the size moves the shared file offset to the end, so the old offset is put back: the
// next read or write starts from there.
toff_t size_fd(thandle_t handle) {
  const int fd = writer_of(handle)->descriptor();
  const off_t here = ::lseek(fd, 0, SEEK_CUR);
  const off_t end = ::lseek(fd, 0, SEEK_END);
  ::lseek(fd, here, SEEK_SET);
  return end < 0 ? 0 : static_cast<toff_t>(end);
}

int map_nothing(thandle_t, void**, toff_t*) { return 0; }
void unmap_nothing(thandle_t, void*, toff_t) {}

}  // namespace

tiff_page_writer::tiff_page_writer(atomic_file& file, uint16_t compression, uint16_t predictor)
    : file_(file), compression_(compression), predictor_(predictor) {}

// Reached with a handle only when finish() was not called, as after a failed page. The handle may
// still use the descriptor while it is released, so the atomic_file must outlive the writer.
tiff_page_writer::~tiff_page_writer() {
  if (tiff_ != nullptr) TIFFCleanup(as_tiff(tiff_));
}

std::string tiff_page_writer::failure(const char* fallback) const {
  if (write_error_ != 0) return file_.failure_text(std::strerror(write_error_));
  return error_.empty() ? fallback : error_;
}

// Must succeed before add_page() or finish(), which use the handle without checking it.
bool tiff_page_writer::open(std::string* error) {
  std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                           TIFFOpenOptionsFree);
  if (!options) {
    *error = "out of memory";
    return false;
  }
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keep_error, this);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quiet, nullptr);
  // The writer itself is the client handle, and keep_error's data too, so its address must not
  // change while the TIFF is open; the deleted copy operations see to that. The options can be
  // freed on return, as libtiff keeps its own copy of the handlers.
  tiff_ = TIFFClientOpenExt(file_.target().c_str(), "w", this, read_fd, write_fd, seek_fd,
                            close_nothing, size_fd, map_nothing, unmap_nothing, options.get());
  if (tiff_ == nullptr) *error = failure("cannot start the TIFF writer");
  return tiff_ != nullptr;
}

bool tiff_page_writer::add_page(VipsImage* page, std::string* error) {
  TIFF* tiff = as_tiff(tiff_);
  const int width = page->Xsize;
  const int height = page->Ysize;
  const int bands = page->Bands;
  // TIFFWriteDirectory starts the next page with an empty set of tags, so every tag is set again
  // for each page. The casts matter: TIFFSetField takes variable arguments and reads each with the
  // type its tag expects.
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(bands));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(8));
  TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, static_cast<uint16_t>(SAMPLEFORMAT_UINT));
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(PHOTOMETRIC_RGB));
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, static_cast<uint16_t>(PLANARCONFIG_CONTIG));
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, static_cast<uint16_t>(ORIENTATION_TOPLEFT));
  // The fourth band is declared as alpha that has not been multiplied into the colours.
  if (bands == 4) {
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(1), extra);
  }
  // The compression comes before the quality and predictor, because those tags exist only once
  // their codec has been chosen.
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression_);
  if (compression_ == COMPRESSION_JPEG) TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 92);
  if (predictor_ == PREDICTOR_HORIZONTAL) TIFFSetField(tiff, TIFFTAG_PREDICTOR, predictor_);
  // The default strip height depends on the row size, so it is asked for after the width, bands
  // and bit depth are set.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  // libvips holds the resolution in pixels per millimetre.
  TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, static_cast<uint16_t>(RESUNIT_INCH));
  // For example, 11.811 pixels per millimetre is written as 300 dots per inch.
  TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(page->Xres * 25.4));
  TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(page->Yres * 25.4));
  const std::string profile = embedded_profile(page);
  if (!profile.empty())
    TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(profile.size()), profile.data());
  TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, static_cast<uint32_t>(FILETYPE_PAGE));
  // Rows go out in order from the top, as compressed strips need; the last argument, the sample
  // plane, is 0 since the bands are interleaved.
  for (int y = 0; y < height; ++y)
    if (TIFFWriteScanline(tiff, VIPS_IMAGE_ADDR(page, 0, y), static_cast<uint32_t>(y), 0) != 1) {
      *error = failure("cannot write a row");
      return false;
    }
  if (TIFFWriteDirectory(tiff) != 1) {
    *error = failure("cannot write a page");
    return false;
  }
  return true;
}

bool tiff_page_writer::finish(std::string* error) {
  TIFF* tiff = as_tiff(tiff_);
  // Cleared first, so that the destructor does not release the handle a second time, whatever the
  // flush returns.
  tiff_ = nullptr;
  // Flushed separately because TIFFCleanup returns nothing: a write that fails at the end would
  // otherwise go unnoticed.
  const int flushed = TIFFFlush(tiff);
  TIFFCleanup(tiff);
  if (flushed != 1) *error = failure("cannot finish the file");
  return flushed == 1;
}

}  // namespace colorphrase::tools
