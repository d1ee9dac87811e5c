// SPDX-License-Identifier: Apache-2.0
// Test pages for the benchmarks, drawn in code so that every run sees the same bytes.
//
// All pages are interleaved 8-bit RGB without row padding. The generators use only integer
// hashing and plain double arithmetic (no rand(), no libm calls), so a page is the same on
// every machine and every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace colorphrase::bench {

// A US-letter page at 600 dpi.
inline constexpr uint32_t kLetterWidth = 5100;
inline constexpr uint32_t kLetterHeight = 6600;

struct page {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<unsigned char> rgb;  // width * height * 3 bytes, rows back to back

  size_t stride() const { return size_t{width} * 3; }
  size_t pixel_count() const { return size_t{width} * height; }
};

// Smooth waves of hue, saturation and lightness, slow enough that most pixels repeat their left
// neighbour, as in a scanned or upsampled photograph.
page make_photo_page(uint32_t width, uint32_t height);

// The photo page with +-2 levels of per-channel grain: neighbours almost never repeat.
page make_grain_page(uint32_t width, uint32_t height);

// The photo page with +-24 levels of per-channel noise, as a high-ISO scan: almost no colour
// comes back even within a band.
page make_noise_page(uint32_t width, uint32_t height);

// White paper with black text-like strokes (grey anti-aliased edges), a light grey box with text
// inside, and two photo blocks: windows of the photo motif, or the two photographs given,
// each enlarged to fill its block.
page make_document_page(uint32_t width, uint32_t height, const page* left_photo = nullptr,
                        const page* right_photo = nullptr);

// Every sample from an integer hash, uniform over 0..255: no colour comes back, the worst case
// for anything that remembers colours.
page make_uniform_noise_page(uint32_t width, uint32_t height);

// Adds +-`amplitude` levels of per-channel noise from an integer hash (seeded by `seed`).
void add_noise(page& p, int amplitude, uint32_t seed);

// A photograph enlarged as a printer driver enlarges a picture to fill a page: turned a quarter
// when its orientation differs from the page's, scaled to cover the page (cropped evenly on the
// sides that overflow), with bilinear interpolation in integer arithmetic.
page enlarge_to_fill(const page& photo, uint32_t width, uint32_t height);

// Makes a drawn page by name: "photo", "grain", "noise", "document" or "uniform". Returns an
// empty page for other names.
page make_named_page(const std::string& name, uint32_t width, uint32_t height);

// Share of pixels (0..1) whose three bytes equal those of their left neighbour.
double left_repeat_share(const page& p);

// 64-bit hash of a byte range, for telling outputs apart between runs.
uint64_t hash_bytes(const unsigned char* data, size_t size);

// Writes the page as a binary PPM (P6). Returns false when the file cannot be written.
bool write_ppm(const page& p, const std::string& path);

// Reads a binary PPM (P6, maxval 255) as written by write_ppm. Returns false, with `p` left
// empty, when the file cannot be read or is not such a PPM.
bool read_ppm(const std::string& path, page& p);

}  // namespace colorphrase::bench
