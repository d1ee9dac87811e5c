// SPDX-License-Identifier: Apache-2.0
#include "imaging/profile_keeping.h"

#include <cstring>
#include <vector>

namespace colorphrase::tools {

std::string embedded_profile(VipsImage* image) {
  // Asking for the field's type first keeps an image without a profile from counting as an error:
  // a type of 0 means the field is absent.
  if (!vips_image_get_typeof(image, VIPS_META_ICC_NAME)) return "";
  const void* data = nullptr;
  size_t length = 0;
  if (vips_image_get_blob(image, VIPS_META_ICC_NAME, &data, &length) != 0) {
    vips_error_clear();
    return "";
  }
  // The blob belongs to the image, so its bytes are copied and the result can outlive it.
  return std::string(static_cast<const char*>(data), length);
}

bool format_keeps_profile(const std::string& save_target, const std::string& profile) {
  const unsigned char pixels[2 * 2 * 3] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  image_ref sample(
      vips_image_new_from_memory_copy(pixels, sizeof pixels, 2, 2, 3, VIPS_FORMAT_UCHAR));
  if (!sample) {
    vips_error_clear();
    return false;
  }
  vips_image_set_blob_copy(sample.get(), VIPS_META_ICC_NAME, profile.data(), profile.size());
  void* buffer = nullptr;
  size_t size = 0;
  // Saved to memory, so the trial leaves no file behind; a target that cannot be written counts as
  // one that does not keep the profile.
  if (vips_image_write_to_buffer(sample.get(), save_target.c_str(), &buffer, &size, nullptr) != 0) {
    vips_error_clear();
    return false;
  }
  image_ref back(vips_image_new_from_buffer(buffer, size, "", nullptr));
  const bool kept = back && embedded_profile(back.get()) == profile;
  // The loaded image may still read from the buffer, so it is dropped before the buffer is freed.
  back.reset();
  g_free(buffer);
  vips_error_clear();
  return kept;
}

std::string formats_keeping(const std::string& profile, const std::string& refused) {
  // The refused format under the name it has in the list below.
  const std::string named = refused == ".tiff"                        ? ".tif"
                            : refused == ".jpeg" || refused == ".jpe" ? ".jpg"
                            : refused == ".pnm"                       ? ".ppm"
                                                                      : refused;
  std::vector<std::string> keeping;
  for (const char* suffix : {".tif", ".png", ".jpg", ".webp", ".gif", ".ppm"}) {
    if (named == suffix) continue;
    // A suffix without a buffer saver is passed over, and the error of the lookup cleared so that
    // it does not turn up in a later message.
    if (vips_foreign_find_save_buffer(suffix) == nullptr) {
      vips_error_clear();
      continue;
    }
    if (format_keeps_profile(suffix, profile)) keeping.push_back(suffix);
  }
  std::string list;
  // With three suffixes, index 1 is preceded by ", " and index 2, the last, by " and "; with two
  // there is only the " and ".
  for (size_t i = 0; i < keeping.size(); ++i)
    list += (i == 0 ? "" : i + 1 == keeping.size() ? " and " : ", ") + keeping[i];
  return list;
}

}  // namespace colorphrase::tools
