// SPDX-License-Identifier: Apache-2.0
#include "photo_pages.h"

#include <vips/vips.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace colorphrase::bench {
namespace {

// Where libjxl-testdata puts its pictures; BENCH_PHOTO_DIR points elsewhere.
std::string photo_dir() {
  const char* dir = std::getenv("BENCH_PHOTO_DIR");
  // A variable that is set but empty counts as unset; otherwise the joined path would begin at the
  // root, as in "/jxl/flower/flower.png".
  return dir != nullptr && *dir != '\0' ? dir : "/usr/share/libjxl-testdata";
}

// A camera photograph of flowers, 2268 x 1512 (BSD-3-Clause, the JPEG XL project).
constexpr const char* kFlower = "jxl/flower/flower.png";
// Photographs of 500 x 500 (CC0): tulips, a rock by a lake, blossom.
constexpr const char* kTulips = "external/wesaturate/500px/tmshre_riaphotographs_srgb8.png";
constexpr const char* kRock = "external/wesaturate/500px/cvo9xd_keong_macan_srgb8.png";
constexpr const char* kBlossom = "external/wesaturate/500px/u76c0g_bliznaca_srgb8.png";

bool read_named(const char* file, page& p, std::string& error) {
  return read_photograph(photo_dir() + "/" + file, p, error);
}

void start_vips() {
  static std::once_flag once;
  // libvips starts at the first photograph read, so a run that makes just drawn pages doesn't
  // start it. A failed start ends the process and doesn't come back through `error`.
  std::call_once(once, [] {
    if (VIPS_INIT("colorphrase_bench") != 0) vips_error_exit("cannot start libvips");
  });
}

}  // namespace

const std::vector<photo_page_kind>& photo_page_kinds() {
  // Each name needs its own branch in make_photo_page_named; one listed here alone passes
  // is_photo_page and then fails there.
  static const std::vector<photo_page_kind> kinds = {
      {"flower", "camera photograph (2268 x 1512) turned and enlarged to fill the page"},
      {"tulips", "photograph (500 x 500) enlarged to fill the page"},
      {"flower-grain", "the flower page with +-2 levels of per-channel grain"},
      {"document-photos", "the document page with two photographs (500 x 500) as its blocks"},
  };
  return kinds;
}

bool is_photo_page(const std::string& name) {
  for (const photo_page_kind& kind : photo_page_kinds())
    if (name == kind.name) return true;
  return false;
}

page make_photo_page_named(const std::string& name, uint32_t width, uint32_t height,
                           std::string& error) {
  page photo;
  if (name == "flower" || name == "flower-grain") {
    if (!read_named(kFlower, photo, error)) return page{};
    page p = enlarge_to_fill(photo, width, height);
    // Grain goes on after the enlargement, so it varies at the page's own pixels and isn't
    // stretched along with the picture.
    if (name == "flower-grain") add_noise(p, 2, 0);
    return p;
  }
  if (name == "tulips") {
    if (!read_named(kTulips, photo, error)) return page{};
    return enlarge_to_fill(photo, width, height);
  }
  if (name == "document-photos") {
    page blossom;
    // The second file isn't tried once the first has failed, so `error` tells of the first
    // failure.
    if (!read_named(kRock, photo, error) || !read_named(kBlossom, blossom, error)) return page{};
    return make_document_page(width, height, &photo, &blossom);
  }
  error = "no photograph page named " + name;
  return page{};
}

page make_any_page(const std::string& name, uint32_t width, uint32_t height, std::string& error) {
  if (is_photo_page(name)) return make_photo_page_named(name, width, height, error);
  page p = make_named_page(name, width, height);
  // make_named_page takes no `error`, so an empty pixel buffer is the sign of an unknown name.
  if (p.rgb.empty()) error = "no page named " + name;
  return p;
}

bool read_photograph(const std::string& path, page& p, std::string& error) {
  // Emptied first, so a caller's earlier page doesn't survive a failed read.
  p = page{};
  start_vips();
  VipsImage* image =
      vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
  if (image == nullptr) {
    error = "cannot read " + path + ": " + vips_error_buffer();
    vips_error_clear();
    return false;
  }
  // Eight bits, three channels: a grey picture spread, an alpha channel dropped.
  VipsImage* rgb = nullptr;
  // This comes before the cast because the cast clips and doesn't scale: a 16-bit sample of 40000
  // would turn into 255.
  bool ok = vips_colourspace(image, &rgb, VIPS_INTERPRETATION_sRGB, nullptr) == 0;
  // Each image holds a reference to its input, so ours can go once the next step is built. After a
  // failure `ok` skips the later steps, and their pointers stay null.
  g_object_unref(image);
  VipsImage* three = nullptr;
  ok = ok && vips_extract_band(rgb, &three, 0, "n", 3, nullptr) == 0;
  if (rgb != nullptr) g_object_unref(rgb);
  VipsImage* bytes = nullptr;
  ok = ok && vips_cast_uchar(three, &bytes, nullptr) == 0;
  if (three != nullptr) g_object_unref(three);
  size_t size = 0;
  // libvips works lazily: the pixels are computed here, so a damaged file may open well and fail
  // only now.
  void* memory = ok ? vips_image_write_to_memory(bytes, &size) : nullptr;
  if (memory != nullptr) {
    p.width = static_cast<uint32_t>(vips_image_get_width(bytes));
    p.height = static_cast<uint32_t>(vips_image_get_height(bytes));
    p.rgb.assign(static_cast<unsigned char*>(memory), static_cast<unsigned char*>(memory) + size);
    g_free(memory);
  }
  if (bytes != nullptr) g_object_unref(bytes);
  // The size check catches a buffer that isn't three bytes a pixel: 500 x 500 needs 750000.
  if (memory == nullptr || p.rgb.size() != p.pixel_count() * 3) {
    error = "cannot decode " + path + ": " + vips_error_buffer();
    vips_error_clear();
    p = page{};
    return false;
  }
  return true;
}

}  // namespace colorphrase::bench
