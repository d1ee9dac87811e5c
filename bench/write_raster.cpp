// SPDX-License-Identifier: Apache-2.0
// Writes one of the benchmark pages as a CUPS raster stream of 8-bit RGB pages, for timing the
// CUPS filter on it (cups_wall_time.sh).
//
//   colorphrase_bench_raster PAGE OUT.ras [WIDTH HEIGHT [PAGES [compressed|pwg]]]
//
// pwg: a PWG raster stream (sRGB 8-bit, US letter), as a printer application takes it.
#include <cups/raster.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pages.h"
#include "photo_pages.h"

int main(int argc, char** argv) {
  using namespace colorphrase::bench;
  if (argc < 3 || argc == 4 || argc > 7) {
    std::fprintf(stderr, "usage: %s PAGE OUT.ras [WIDTH HEIGHT [PAGES [compressed|pwg]]]\n",
                 argv[0]);
    return 1;
  }
  const uint32_t width = argc > 4 ? std::strtoul(argv[3], nullptr, 10) : kLetterWidth;
  const uint32_t height = argc > 4 ? std::strtoul(argv[4], nullptr, 10) : kLetterHeight;
  const unsigned pages = argc > 5 ? std::strtoul(argv[5], nullptr, 10) : 1;
  const bool compressed = argc > 6 && std::strcmp(argv[6], "compressed") == 0;
  const bool pwg = argc > 6 && std::strcmp(argv[6], "pwg") == 0;
  if (width == 0 || height == 0 || width > 100000 || height > 100000 || pages == 0) {
    std::fprintf(stderr, "%s: bad page size or count\n", argv[0]);
    return 1;
  }
  std::string error;
  const page p = make_any_page(argv[1], width, height, error);
  if (p.rgb.empty()) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
    return 1;
  }
  const int fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  cups_raster_t* out = fd < 0 ? nullptr
                              : cupsRasterOpen(fd, pwg          ? CUPS_RASTER_WRITE_PWG
                                                   : compressed ? CUPS_RASTER_WRITE_COMPRESSED
                                                                : CUPS_RASTER_WRITE);
  bool ok = out != nullptr;
  cups_page_header2_t h;
  std::memset(&h, 0, sizeof h);
  // PWG raster names its page and colour space in the header's own fields.
  if (pwg)
    ok = ok && cupsRasterInitPWGHeader(&h, pwgMediaForPWG("na_letter_8.5x11in"), "srgb_8", 600, 600,
                                       "one-sided", nullptr) != 0;
  h.HWResolution[0] = h.HWResolution[1] = 600;
  h.PageSize[0] = width * 72 / 600;
  h.PageSize[1] = height * 72 / 600;
  h.NumCopies = 1;
  h.cupsWidth = width;
  h.cupsHeight = height;
  h.cupsBitsPerColor = 8;
  h.cupsBitsPerPixel = 24;
  h.cupsBytesPerLine = width * 3;
  h.cupsColorOrder = CUPS_ORDER_CHUNKED;
  h.cupsColorSpace = CUPS_CSPACE_SRGB;
  h.cupsNumColors = 3;
  for (unsigned n = 0; ok && n < pages; ++n) {
    ok = cupsRasterWriteHeader2(out, &h) != 0;
    for (uint32_t y = 0; ok && y < height; ++y) {
      unsigned char* row = const_cast<unsigned char*>(p.rgb.data() + y * p.stride());
      ok = cupsRasterWritePixels(out, row, h.cupsBytesPerLine) == h.cupsBytesPerLine;
    }
  }
  if (out != nullptr) cupsRasterClose(out);
  if (fd >= 0) ::close(fd);
  if (!ok) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 2;
  }
  std::printf("%s: %u %s page(s) %u x %u, %s\n", argv[2], pages, argv[1], width, height,
              pwg          ? "PWG raster"
              : compressed ? "compressed CUPS raster"
                           : "uncompressed CUPS raster");
  return 0;
}
