// SPDX-License-Identifier: Apache-2.0
#include "page_geometry.h"

#include <cstddef>
#include <cstring>

namespace colorphrase::cups {

namespace {

// Turns a raw page header into plain integers and decides whether they describe lines that can be
// read. The checks in geometry_problem build on each other: bits per colour is known to be nonzero
// before it divides, and the size is bounded before the stated line length is compared. A caller
// may divide by bytes_per_line or size a buffer from it only after an empty answer. The naming
// functions also take unchecked values, because a page is described in the log before it is
// checked.
template <typename Field>
uint32_t integer_at(const cups_page_header2_t& header, size_t offset) {
  // The copy below takes four bytes whatever the field is, so a field of another size must fail to
  // compile instead of being read wrongly.
  static_assert(sizeof(Field) == sizeof(uint32_t));
  uint32_t value = 0;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(&header) + offset, sizeof value);
  return value;
}

#define COLORPHRASE_FIELD(name) \
  integer_at<decltype(cups_page_header2_t::name)>(header, offsetof(cups_page_header2_t, name))

// The enum has gaps between its basic, ICC and device ranges, so a single upper bound would let
// undefined values through.
bool known_color_space(uint32_t space) {
  return space <= CUPS_CSPACE_ADOBERGB ||
         (space >= CUPS_CSPACE_ICC1 && space <= CUPS_CSPACE_ICCF) ||
         (space >= CUPS_CSPACE_DEVICE1 && space <= CUPS_CSPACE_DEVICEF);
}

std::string color_space_name(uint32_t space) {
  // The index is the enum's own value, so the names must stay in the order of the cups_cspace_t
  // constants, from CUPS_CSPACE_W at 0 up to CUPS_CSPACE_ADOBERGB.
  static const char* const names[] = {"W",     "RGB",  "RGBA",    "K",      "CMY",    "YMC",
                                      "CMYK",  "YMCK", "KCMY",    "KCMYcm", "GMCK",   "GMCS",
                                      "WHITE", "GOLD", "SILVER",  "CIEXYZ", "CIELab", "RGBW",
                                      "sGray", "sRGB", "AdobeRGB"};
  if (space < sizeof names / sizeof names[0]) return names[space];
  if (space >= CUPS_CSPACE_ICC1 && space <= CUPS_CSPACE_ICCF) {
    // The first constant of the range stands for one colour, hence the + 1: CUPS_CSPACE_ICC3 gives
    // "ICC 3-colour".
    return "ICC " + std::to_string(space - CUPS_CSPACE_ICC1 + 1) + "-colour";
  }
  if (space >= CUPS_CSPACE_DEVICE1 && space <= CUPS_CSPACE_DEVICEF) {
    return "DeviceN " + std::to_string(space - CUPS_CSPACE_DEVICE1 + 1) + "-colour";
  }
  return "colour space " + std::to_string(space);
}

std::string order_name(uint32_t order) {
  switch (order) {
    case CUPS_ORDER_CHUNKED:
      return "chunky";
    case CUPS_ORDER_BANDED:
      return "banded";
    case CUPS_ORDER_PLANAR:
      return "planar";
  }
  return "colour order " + std::to_string(order);
}

bool is_bits_per_color(uint32_t bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
}

}  // namespace

page_geometry read_geometry(const cups_page_header2_t& header) {
  page_geometry g;
  g.width = COLORPHRASE_FIELD(cupsWidth);
  g.height = COLORPHRASE_FIELD(cupsHeight);
  // The resolution is already a plain unsigned array in libcups, so it needs no byte copy.
  g.resolution[0] = header.HWResolution[0];
  g.resolution[1] = header.HWResolution[1];
  g.bits_per_color = COLORPHRASE_FIELD(cupsBitsPerColor);
  g.bits_per_pixel = COLORPHRASE_FIELD(cupsBitsPerPixel);
  g.bytes_per_line = COLORPHRASE_FIELD(cupsBytesPerLine);
  g.color_order = COLORPHRASE_FIELD(cupsColorOrder);
  g.color_space = COLORPHRASE_FIELD(cupsColorSpace);
  g.colors = COLORPHRASE_FIELD(cupsNumColors);
  return g;
}

#undef COLORPHRASE_FIELD

uint64_t page_geometry::lines() const {
  // Widened before multiplying, since this may run on unchecked fields. A planar page 7,000 high
  // with 4 colours has 28,000 lines; a banded one has 7,000, as each of its lines carries all the
  // colours.
  return color_order == CUPS_ORDER_PLANAR ? uint64_t{height} * colors : height;
}

// The line must be exactly three bytes a pixel, without padding. The product is taken in 64 bits
// because in 32 bits a width of 1,431,655,766 would wrap round to a line of 2 bytes.
bool page_geometry::is_rgb8_chunky() const {
  return (color_space == CUPS_CSPACE_RGB || color_space == CUPS_CSPACE_SRGB) &&
         color_order == CUPS_ORDER_CHUNKED && bits_per_color == 8 && bits_per_pixel == 24 &&
         uint64_t{bytes_per_line} == uint64_t{width} * 3;
}

bool page_geometry::is_grey8() const {
  return (color_space == CUPS_CSPACE_W || color_space == CUPS_CSPACE_SW) && bits_per_color == 8 &&
         bits_per_pixel == 8 && uint64_t{bytes_per_line} == width;
}

std::string page_geometry::kind() const {
  return color_space_name(color_space) + ", " + std::to_string(bits_per_color) +
         " bits per colour, " + order_name(color_order);
}

std::string page_geometry::describe() const {
  return std::to_string(width) + "x" + std::to_string(height) + " pixels at " +
         std::to_string(resolution[0]) + "x" + std::to_string(resolution[1]) + " dpi, " + kind() +
         ", " + std::to_string(colors) + " colours, " + std::to_string(bits_per_pixel) +
         " bits per pixel, " + std::to_string(bytes_per_line) + " bytes per line";
}

std::string size_problem(uint64_t width, uint64_t height, uint64_t line_bytes) {
  if (width == 0 || height == 0 || width > max_page_pixels || height > max_page_pixels) {
    return "a size of " + std::to_string(width) + "x" + std::to_string(height) + " pixels (1 to " +
           std::to_string(max_page_pixels) + " each way is allowed)";
  }
  // Both sides are bounded by now, so the product cannot overflow. With the normal limits, 100,000
  // x 60,000 passes the check of each side but is refused here for its 6 billion pixels.
  if (width * height > max_page_area) {
    return "a size of " + std::to_string(width) + "x" + std::to_string(height) + " pixels, " +
           std::to_string(width * height) + " in all (at most " + std::to_string(max_page_area) +
           " is allowed)";
  }
  if (line_bytes > max_line_bytes) {
    return "lines of " + std::to_string(line_bytes) + " bytes (at most " +
           std::to_string(max_line_bytes) + " is allowed)";
  }
  return "";
}

std::string geometry_problem(const page_geometry& g) {
  for (const uint32_t dpi : g.resolution) {
    if (dpi == 0 || dpi > max_resolution) {
      return "a resolution of " + std::to_string(g.resolution[0]) + "x" +
             std::to_string(g.resolution[1]) + " dpi (1 to " + std::to_string(max_resolution) +
             " is allowed)";
    }
  }
  // An empty page is reported as such before its other fields are looked at; the 0 for the line
  // length is never reached.
  if (g.width == 0 || g.height == 0) return size_problem(g.width, g.height, 0);
  if (!known_color_space(g.color_space))
    return "unknown colour space " + std::to_string(g.color_space);
  if (g.color_order > CUPS_ORDER_PLANAR)
    return "unknown colour order " + std::to_string(g.color_order);
  // This has to come before the bits per pixel are checked, where this value is a divisor.
  if (!is_bits_per_color(g.bits_per_color)) {
    return std::to_string(g.bits_per_color) + " bits per colour (1, 2, 4, 8 or 16 is allowed)";
  }
  if (g.colors == 0 || g.colors > 15) {
    return std::to_string(g.colors) + " colours (1 to 15 is allowed)";
  }
  // Chunky pixels hold every colour, possibly padded (1-bit RGB takes 4 bits); banded and planar
  // pixels hold one. Pixels smaller than a byte are 1, 2 or 4 bits, larger ones whole bytes.
  const uint32_t bpp = g.bits_per_pixel;
  const bool chunky = g.color_order == CUPS_ORDER_CHUNKED;
  const bool aligned = bpp == 1 || bpp == 2 || bpp == 4 || (bpp % 8 == 0 && bpp != 0);
  // For 8-bit RGB, 24 and 32 bits per pixel both fit. Three colours of 2 bits need 6 bits, which
  // is not an aligned size, so such pixels must be padded to 8. The upper bound leaves room for
  // one extra 16-bit sample: 64 bits for three colours.
  const bool fits = chunky ? bpp % g.bits_per_color == 0 && bpp / g.bits_per_color >= g.colors &&
                                 bpp <= 16 * g.colors + 16
                           : bpp == g.bits_per_color;
  if (!aligned || !fits) {
    return std::to_string(bpp) + " bits per pixel for " + std::to_string(g.colors) +
           (g.colors == 1 ? " colour" : " colours") + " of " + std::to_string(g.bits_per_color) +
           " bits, " + order_name(g.color_order);
  }
  // Rounded up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes. The width has no
  // upper bound yet at this point, so the product needs 64 bits.
  uint64_t expected = (uint64_t{g.width} * bpp + 7) / 8;
  // A banded line holds one run per colour, each rounded up on its own, so the rounding comes
  // before the multiplication.
  if (g.color_order == CUPS_ORDER_BANDED) expected *= g.colors;
  if (std::string problem = size_problem(g.width, g.height, expected); !problem.empty()) {
    return problem;
  }
  // Equality also carries the limit on the expected length over to the header's own value.
  if (g.bytes_per_line != expected) {
    return std::to_string(g.bytes_per_line) + " bytes per line where " + std::to_string(g.width) +
           " pixels of " + std::to_string(bpp) + " bits take " + std::to_string(expected);
  }
  return "";
}

}  // namespace colorphrase::cups
