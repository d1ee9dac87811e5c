// SPDX-License-Identifier: Apache-2.0
// serve's uploads on any bytes: the body of POST /api/images through the store, as the server
// takes it (the imaging library's loader with its metadata bounds, libvips' loaders for
// untrusted files only, the pixel cap, the preparation for the pass). An upload is refused with
// a status and a reason, or kept as 8-bit pixels of the size it says, with metadata within the
// bounds and a budget that counts it.
#include <vips/vips.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "imaging/metadata_bounds.h"
#include "imaging/vips_support.h"
#include "serve/image_store.h"

using namespace colorphrase::serve;
namespace tools = colorphrase::tools;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (VIPS_INIT("upload_decoding_fuzzer") != 0) std::abort();
  vips_cache_set_max(0);
  vips_concurrency_set(1);
  vips_block_untrusted_set(TRUE);
  tools::capture_vips_warnings();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Small limits, so that a few bytes declaring a poster do not spend the run on one input.
  static image_store store([] {
    store_limits limits;
    limits.max_uploads = 2;
    limits.max_upload_bytes = 1u << 20;
    limits.max_stored_bytes = 64u << 20;
    limits.max_pixels = 4'000'000;
    return limits;
  }());
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const store_result stored = store.add_upload(bytes, "fuzz");
  tools::take_vips_log();
  if (!stored.image) {
    if (stored.status < 400 || stored.status > 599 || stored.error.empty()) std::abort();
    return 0;
  }
  const stored_image& image = *stored.image;
  VipsImage* pixels = image.image.get();
  if (pixels == nullptr || pixels->BandFmt != VIPS_FORMAT_UCHAR || pixels->Bands < 3 ||
      pixels->Xsize != image.width || pixels->Ysize != image.height ||
      static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height) > 4'000'000)
    std::abort();
  const size_t metadata = tools::metadata_bytes(pixels);
  if (metadata > tools::max_metadata_bytes + tools::max_profile_bytes ||
      image.bytes < VIPS_IMAGE_SIZEOF_IMAGE(pixels) + metadata)
    std::abort();
  // The pixels are there to be read: the preview's path reads them all. Read through libvips,
  // which works whether the kept image holds its pixels in memory or makes them on demand (a
  // GIF's first frame does).
  for (const int corner : {0, 1}) {
    double* values = nullptr;
    int count = 0;
    if (vips_getpoint(pixels, &values, &count, corner * (pixels->Xsize - 1),
                      corner * (pixels->Ysize - 1), nullptr) != 0 ||
        count != pixels->Bands)
      std::abort();
    g_free(values);
  }
  return 0;
}
