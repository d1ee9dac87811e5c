// SPDX-License-Identifier: Apache-2.0
#include "pages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace colorphrase::bench {
namespace {

// Integer mix with full avalanche; the only source of "randomness" in the pages.
uint32_t mix(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352dU;
  h ^= h >> 15;
  h *= 0x846ca68bU;
  h ^= h >> 16;
  return h;
}

uint32_t hash3(uint32_t a, uint32_t b, uint32_t c) {
  return mix(a * 0x9e3779b1U ^ mix(b * 0x85ebca77U ^ mix(c + 0x27d4eb2fU)));
}

// A smooth periodic wave in [0, 1] with period 1: a triangle rounded by smoothstep. Plain
// arithmetic, so it gives the same bits everywhere (sin() may differ between libraries).
double wave(double t) {
  const double f = t - std::floor(t);
  const double tri = 1.0 - std::fabs(2.0 * f - 1.0);
  return tri * tri * (3.0 - 2.0 * tri);
}

double hue_channel(double p, double q, double t) {
  t -= std::floor(t);
  if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
  return p;
}

unsigned char to_byte(double v) {
  const double scaled = std::clamp(v, 0.0, 1.0) * 255.0 + 0.5;
  return static_cast<unsigned char>(static_cast<int>(scaled));
}

// The photo motif at page-relative coordinates u, v in [0, 1].
void photo_pixel(double u, double v, unsigned char* out) {
  const double hue = 0.55 * u + 0.4 * v + 0.12 * wave(1.3 * u + 1.9 * v);
  const double sat = 0.08 + 0.85 * wave(0.7 * u - 1.3 * v + 0.2);
  const double light = 0.08 + 0.84 * wave(0.45 * u + 1.2 * v + 0.08 * wave(2.0 * u));
  const double q = light < 0.5 ? light * (1.0 + sat) : light + sat - light * sat;
  const double p = 2.0 * light - q;
  out[0] = to_byte(hue_channel(p, q, hue + 1.0 / 3.0));
  out[1] = to_byte(hue_channel(p, q, hue));
  out[2] = to_byte(hue_channel(p, q, hue - 1.0 / 3.0));
}

page blank_page(uint32_t width, uint32_t height, unsigned char value) {
  page p;
  p.width = width;
  p.height = height;
  p.rgb.assign(p.pixel_count() * 3, value);
  return p;
}

// Fills a rectangle of the page with the photo motif, seen through a window (u0, v0, du, dv) of
// the motif's own coordinates.
void draw_photo(page& p, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, double u0, double v0,
                double du, double dv) {
  const double w = x1 - x0;
  const double h = y1 - y0;
  for (uint32_t y = y0; y < y1; ++y) {
    unsigned char* row = p.rgb.data() + y * p.stride();
    const double v = v0 + dv * ((y - y0) / h);
    for (uint32_t x = x0; x < x1; ++x) photo_pixel(u0 + du * ((x - x0) / w), v, row + x * 3);
  }
}

void fill_rect(page& p, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, unsigned char value) {
  for (uint32_t y = y0; y < y1; ++y) {
    unsigned char* row = p.rgb.data() + y * p.stride();
    std::memset(row + x0 * 3, value, (x1 - x0) * 3);
  }
}

// Darkens a rectangle with fractional edges towards black by its pixel coverage, which gives
// strokes a black core and grey edges, as a rasteriser's anti-aliasing does.
void ink_rect(page& p, double x0, double y0, double x1, double y1) {
  const int px0 = std::max(0, static_cast<int>(std::floor(x0)));
  const int py0 = std::max(0, static_cast<int>(std::floor(y0)));
  const int px1 = std::min(static_cast<int>(p.width), static_cast<int>(std::ceil(x1)));
  const int py1 = std::min(static_cast<int>(p.height), static_cast<int>(std::ceil(y1)));
  for (int y = py0; y < py1; ++y) {
    const double cy = std::min(y1, y + 1.0) - std::max(y0, static_cast<double>(y));
    unsigned char* row = p.rgb.data() + y * p.stride();
    for (int x = px0; x < px1; ++x) {
      const double cx = std::min(x1, x + 1.0) - std::max(x0, static_cast<double>(x));
      const double keep = 1.0 - std::clamp(cx * cy, 0.0, 1.0);
      for (int c = 0; c < 3; ++c) {
        unsigned char& s = row[x * 3 + c];
        s = static_cast<unsigned char>(static_cast<int>(s * keep + 0.5));
      }
    }
  }
}

// One line of text-like glyphs between x_left and x_right with its baseline at `baseline`.
// `seed` picks word and glyph shapes; `size` scales the glyphs (1 = body text at 600 dpi).
void draw_text_line(page& p, double x_left, double x_right, double baseline, double size,
                    uint32_t seed, double scale) {
  const double k = size * scale;
  const double stem = 7.0 * k;
  const double x_height = 48.0 * k;
  const double ascender = 70.0 * k;
  const double descender = 20.0 * k;
  // The last line of a paragraph stops short.
  const bool last_line = mix(seed) % 6 == 0;
  const double end = last_line
                         ? x_left + (x_right - x_left) * (0.3 + 0.5 * (mix(seed ^ 7) % 100) / 100.0)
                         : x_right;
  double x = x_left + 0.37;  // off the pixel grid, so the stems get grey edges
  for (uint32_t word = 0;; ++word) {
    const uint32_t letters = 2 + hash3(seed, word, 0) % 8;
    double width = 0;
    for (uint32_t i = 0; i < letters; ++i) width += (30.0 + hash3(seed, word, i + 1) % 26) * k;
    if (x + width > end) break;
    for (uint32_t i = 0; i < letters; ++i) {
      const uint32_t shape = hash3(seed, word, i + 101);
      const double advance = (30.0 + hash3(seed, word, i + 1) % 26) * k;
      const double right = x + advance - 9.0 * k;
      const double top = baseline - ((shape & 8) ? ascender : x_height);
      const double bottom = baseline + ((shape & 16) ? descender : 0.0);
      ink_rect(p, x, top, x + stem, bottom);
      if (shape & 1) ink_rect(p, x + stem, baseline - x_height, right, baseline - x_height + stem);
      if (shape & 2) ink_rect(p, x + stem, baseline - stem, right, baseline);
      if (shape & 4) ink_rect(p, right - stem, baseline - x_height, right, baseline);
      x += advance;
    }
    x += 32.0 * k;
  }
}

// Lines of body text filling [y_top, y_bottom).
void draw_paragraphs(page& p, double x_left, double x_right, double y_top, double y_bottom,
                     uint32_t seed, double scale) {
  const double pitch = 100.0 * scale;
  uint32_t line = 0;
  for (double baseline = y_top + 70.0 * scale; baseline + 20.0 * scale < y_bottom;
       baseline += pitch, ++line)
    draw_text_line(p, x_left, x_right, baseline, 1.0, hash3(seed, line, 77), scale);
}

}  // namespace

page make_photo_page(uint32_t width, uint32_t height) {
  page p = blank_page(width, height, 0);
  draw_photo(p, 0, 0, width, height, 0.0, 0.0, 1.0, 1.0);
  return p;
}

void add_noise(page& p, int amplitude, uint32_t seed) {
  const uint32_t levels = 2 * static_cast<uint32_t>(amplitude) + 1;
  for (uint32_t y = 0; y < p.height; ++y) {
    unsigned char* row = p.rgb.data() + y * p.stride();
    for (uint32_t x = 0; x < p.width; ++x) {
      for (uint32_t c = 0; c < 3; ++c) {
        const int noise = static_cast<int>(hash3(x, y, c + seed) % levels) - amplitude;
        row[x * 3 + c] = static_cast<unsigned char>(std::clamp(row[x * 3 + c] + noise, 0, 255));
      }
    }
  }
}

namespace {

// The photo page with per-channel noise of +-`amplitude` levels from an integer hash.
page photo_with_noise(uint32_t width, uint32_t height, int amplitude, uint32_t seed) {
  page p = make_photo_page(width, height);
  add_noise(p, amplitude, seed);
  return p;
}

// One coordinate of the enlargement: the two source pixels around an output pixel's centre and
// the second one's weight in 256ths.
struct sample_pair {
  uint32_t first, second, weight;
};

// Output positions 0..out-1 of a picture `in` pixels long, scaled by `scale` and cropped by
// `offset` output pixels, back to source positions.
std::vector<sample_pair> sample_pairs(uint32_t in, uint32_t out, double scale, double offset) {
  std::vector<sample_pair> pairs(out);
  for (uint32_t i = 0; i < out; ++i) {
    const double u = std::clamp((i + 0.5 + offset) / scale - 0.5, 0.0, in - 1.0);
    const auto first = static_cast<uint32_t>(u);
    const auto weight = static_cast<uint32_t>((u - first) * 256.0 + 0.5);
    pairs[i] = {first, std::min(first + 1, in - 1), weight};
  }
  return pairs;
}

// Copies `block` into the page with its top left corner at (x0, y0).
void place(page& p, const page& block, uint32_t x0, uint32_t y0) {
  for (uint32_t y = 0; y < block.height; ++y)
    std::memcpy(p.rgb.data() + (y0 + y) * p.stride() + x0 * 3,
                block.rgb.data() + y * block.stride(), block.stride());
}

}  // namespace

page enlarge_to_fill(const page& photo, uint32_t width, uint32_t height) {
  if (photo.rgb.empty() || width == 0 || height == 0) return page{};
  // A landscape picture on a portrait page (or the reverse) is turned a quarter clockwise: the
  // turned picture's pixel (x, y) is the photo's column y of row photo.height - 1 - x.
  const bool turn = (photo.width > photo.height) != (width > height) && photo.width != photo.height;
  const uint32_t in_w = turn ? photo.height : photo.width;
  const uint32_t in_h = turn ? photo.width : photo.height;
  const double scale =
      std::max(static_cast<double>(width) / in_w, static_cast<double>(height) / in_h);
  const auto columns = sample_pairs(in_w, width, scale, (in_w * scale - width) / 2.0);
  const auto rows = sample_pairs(in_h, height, scale, (in_h * scale - height) / 2.0);
  // Pixel (x, y) of the picture as placed, turned or not.
  auto at = [&](uint32_t x, uint32_t y) {
    const size_t index =
        turn ? (photo.height - 1 - x) * size_t{photo.width} + y : y * size_t{photo.width} + x;
    return photo.rgb.data() + index * 3;
  };
  page p = blank_page(width, height, 0);
  for (uint32_t y = 0; y < height; ++y) {
    const sample_pair r = rows[y];
    unsigned char* out = p.rgb.data() + y * p.stride();
    for (uint32_t x = 0; x < width; ++x) {
      const sample_pair c = columns[x];
      const unsigned char* a = at(c.first, r.first);
      const unsigned char* b = at(c.second, r.first);
      const unsigned char* d = at(c.first, r.second);
      const unsigned char* e = at(c.second, r.second);
      for (int k = 0; k < 3; ++k) {
        const uint32_t top = a[k] * (256 - c.weight) + b[k] * c.weight;
        const uint32_t bottom = d[k] * (256 - c.weight) + e[k] * c.weight;
        out[x * 3 + k] =
            static_cast<unsigned char>((top * (256 - r.weight) + bottom * r.weight + 32768) >> 16);
      }
    }
  }
  return p;
}

page make_grain_page(uint32_t width, uint32_t height) {
  return photo_with_noise(width, height, 2, 0);
}

page make_noise_page(uint32_t width, uint32_t height) {
  return photo_with_noise(width, height, 24, 3);
}

page make_document_page(uint32_t width, uint32_t height, const page* left_photo,
                        const page* right_photo) {
  page p = blank_page(width, height, 255);
  const double scale = width / static_cast<double>(kLetterWidth);
  const double margin = 600.0 * scale;
  const double left = margin;
  const double right = width - margin;
  auto row_at = [&](double share) { return static_cast<uint32_t>(height * share); };
  auto col_at = [&](double x) { return static_cast<uint32_t>(std::clamp(x, 0.0, 1.0 * width)); };

  // Heading in large glyphs, then body text down to the grey box.
  draw_text_line(p, left, right * 0.7, margin + 140.0 * scale, 2.0, 1, scale);
  draw_paragraphs(p, left, right, margin + 250.0 * scale, row_at(0.30), 2, scale);

  // A light grey box with text inside it.
  const uint32_t box_top = row_at(0.31);
  const uint32_t box_bottom = row_at(0.42);
  fill_rect(p, col_at(left), box_top, col_at(right), box_bottom, 232);
  draw_paragraphs(p, left + 60.0 * scale, right - 60.0 * scale, box_top + 40.0 * scale,
                  box_bottom - 40.0 * scale, 3, scale);

  draw_paragraphs(p, left, right, row_at(0.43), row_at(0.56), 4, scale);

  // Two photographs side by side, each a different window of the motif.
  const uint32_t photo_top = row_at(0.57);
  const uint32_t photo_bottom = row_at(0.78);
  const double middle = width / 2.0;
  const uint32_t left_end = col_at(middle - 50.0 * scale),
                 right_start = col_at(middle + 50.0 * scale);
  if (left_photo != nullptr && right_photo != nullptr) {
    const uint32_t block_height = photo_bottom - photo_top;
    place(p, enlarge_to_fill(*left_photo, left_end - col_at(left), block_height), col_at(left),
          photo_top);
    place(p, enlarge_to_fill(*right_photo, col_at(right) - right_start, block_height), right_start,
          photo_top);
  } else {
    draw_photo(p, col_at(left), photo_top, left_end, photo_bottom, 0.1, 0.2, 0.45, 0.3);
    draw_photo(p, right_start, photo_top, col_at(right), photo_bottom, 0.55, 0.6, 0.45, 0.3);
  }

  draw_paragraphs(p, left, right, row_at(0.79), height - margin, 5, scale);
  return p;
}

page make_uniform_noise_page(uint32_t width, uint32_t height) {
  page p = blank_page(width, height, 0);
  for (uint32_t y = 0; y < height; ++y) {
    unsigned char* row = p.rgb.data() + y * p.stride();
    for (uint32_t x = 0; x < width * 3; ++x) row[x] = static_cast<unsigned char>(hash3(x, y, 11));
  }
  return p;
}

page make_named_page(const std::string& name, uint32_t width, uint32_t height) {
  if (name == "photo") return make_photo_page(width, height);
  if (name == "grain") return make_grain_page(width, height);
  if (name == "noise") return make_noise_page(width, height);
  if (name == "document") return make_document_page(width, height);
  if (name == "uniform") return make_uniform_noise_page(width, height);
  return page{};
}

double left_repeat_share(const page& p) {
  if (p.width < 2 || p.height == 0) return 0.0;
  size_t repeats = 0;
  for (uint32_t y = 0; y < p.height; ++y) {
    const unsigned char* row = p.rgb.data() + y * p.stride();
    for (uint32_t x = 1; x < p.width; ++x)
      repeats += std::memcmp(row + x * 3, row + x * 3 - 3, 3) == 0;
  }
  return static_cast<double>(repeats) / (static_cast<double>(p.width - 1) * p.height);
}

uint64_t hash_bytes(const unsigned char* data, size_t size) {
  // FNV-1a over 8-byte words, then the tail byte by byte; fast enough for a 100 MB page.
  uint64_t h = 0xcbf29ce484222325ULL;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, data + i, 8);
    h = (h ^ word) * 0x100000001b3ULL;
  }
  for (; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3ULL;
  return h ^ (h >> 29);
}

bool write_ppm(const page& p, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fprintf(f, "P6\n%u %u\n255\n", p.width, p.height) > 0;
  ok = ok && std::fwrite(p.rgb.data(), 1, p.rgb.size(), f) == p.rgb.size();
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

bool read_ppm(const std::string& path, page& p) {
  p = page{};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned width = 0, height = 0, maxval = 0;
  bool ok = std::fscanf(f, "P6 %u %u %u", &width, &height, &maxval) == 3 && maxval == 255 &&
            std::fgetc(f) != EOF && width > 0 && height > 0 && width <= 100000 && height <= 100000;
  page read;
  if (ok) {
    read.width = width;
    read.height = height;
    read.rgb.resize(read.pixel_count() * 3);
    ok = std::fread(read.rgb.data(), 1, read.rgb.size(), f) == read.rgb.size();
  }
  std::fclose(f);
  if (ok) p = std::move(read);
  return ok;
}

}  // namespace colorphrase::bench
