// SPDX-License-Identifier: Apache-2.0
// What a page header says about its lines, read as plain integers and checked before use.
//
// Page headers come from the job, i.e. from anyone who may print. Their colour space and order
// fields have enum types in libcups, and a value outside an enum's range must not be loaded as
// one, so every field is copied out as an integer and only these integers are looked at.
#pragma once

#include <cups/raster.h>

#include <cstdint>
#include <string>

namespace colorphrase::cups {

// The documented limits: a page at most max_page_pixels wide and high and max_page_area in
// all, a line at most max_line_bytes, a resolution between 1 and max_resolution dpi. A 1200-dpi
// A0 poster in 16-bit RGB (39,700 pixels, 238 kB a line) is far inside them.
//
// The area is capped, or a few compressed bytes could declare a page that takes hours to pass
// through: 5,000,000,000 pixels hold an A0 sheet (841 x 1189 mm) at 2400 x 1200 dpi, the
// highest resolution of wide-format printers (79,500 x 56,200 = 4.47 billion pixels), or a
// 1200-dpi page of a 44-inch roll 6.5 feet long.
#ifndef COLORPHRASE_CUPS_FUZZ_LIMITS
inline constexpr uint32_t max_page_pixels = 1'000'000;
inline constexpr uint64_t max_page_area = 5'000'000'000;
inline constexpr uint64_t max_line_bytes = uint64_t{32} << 20;
#else
// The fuzz targets keep each page small, so that a few compressed bytes declaring a poster
// cannot spend a run's time on one input; the checks are the same.
inline constexpr uint32_t max_page_pixels = 2048;
inline constexpr uint64_t max_page_area = 2048 * 1024;
inline constexpr uint64_t max_line_bytes = 2048 * 30;
#endif
inline constexpr uint32_t max_resolution = 100'000;

struct page_geometry {
  uint32_t width = 0, height = 0;
  uint32_t resolution[2] = {0, 0};
  uint32_t bits_per_color = 0, bits_per_pixel = 0, bytes_per_line = 0;
  uint32_t color_order = 0, color_space = 0, colors = 0;

  // Lines as the stream carries them: a planar page sends each colour's lines in turn.
  uint64_t lines() const;
  // 8-bit chunky RGB or sRGB, the pages the pass takes.
  bool is_rgb8_chunky() const;
  // 8-bit grey (W or sGray), one byte a pixel.
  bool is_grey8() const;
  // The kind of page, for messages: "CMYK, 8 bits per colour, chunky".
  std::string kind() const;
  // Everything, for the DEBUG line of each page.
  std::string describe() const;
};

page_geometry read_geometry(const cups_page_header2_t& header);

// Why a page of these sizes is refused (beyond the limits above, or empty), or "".
std::string size_problem(uint64_t width, uint64_t height, uint64_t line_bytes);

// Why the header cannot be used, or "" when its fields agree with each other and stay within
// the limits above (the line length is then exactly what width and bits per pixel make).
std::string geometry_problem(const page_geometry& g);

}  // namespace colorphrase::cups
