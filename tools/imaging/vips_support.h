// SPDX-License-Identifier: Apache-2.0
// What every use of libvips in the program shares: image references, its error buffer as one
// line, and its warnings kept for the file they concern.
#pragma once

#include <vips/vips.h>

#include <string>
#include <vector>

namespace colorphrase::tools {

// A reference to a VipsImage, dropped on destruction.
class image_ref {
 public:
  image_ref() = default;
  explicit image_ref(VipsImage* image) : image_(image) {}
  ~image_ref() { reset(); }
  image_ref(image_ref&& other) noexcept : image_(other.release()) {}
  image_ref& operator=(image_ref&& other) noexcept {
    if (this != &other) {
      reset();
      image_ = other.release();
    }
    return *this;
  }
  image_ref(const image_ref&) = delete;
  image_ref& operator=(const image_ref&) = delete;

  VipsImage* get() const { return image_; }
  VipsImage** out() {
    reset();
    return &image_;
  }
  VipsImage* release() {
    VipsImage* image = image_;
    image_ = nullptr;
    return image;
  }
  void reset() {
    if (image_ != nullptr) g_object_unref(image_);
    image_ = nullptr;
  }
  explicit operator bool() const { return image_ != nullptr; }

 private:
  VipsImage* image_ = nullptr;
};

// libvips' pending error messages as one line, and the buffer cleared.
std::string take_vips_error();

// Routes libvips' log messages into lists instead of onto stderr, so they can be shown beside
// the file they concern: warnings (a truncated JPEG, say: libvips warns about data it could not
// read, even where it goes on) and notes. The handler never throws into libvips.
void capture_vips_warnings();

// What libvips logged since the last call, each message once, in order; the list is cleared.
// Its summaries of what else it logged ("read gave 2 warnings", "error in tile 0 x 16") are
// left out: the messages they count say more.
struct vips_log {
  std::vector<std::string> warnings;  // about the pixel data: the input is not to be trusted
  std::vector<std::string> metadata;  // about metadata or a profile only: the pixels are whole
  std::vector<std::string> notes;
  bool tile_failed = false;  // a tile of the input could not be read
};
vips_log take_vips_log();

// What in `log` fails the input, as one reason: its warnings about the pixel data, or a tile
// that could not be read (the write may succeed with that tile blank); "" when nothing does.
std::string data_fault(const vips_log& log);

}  // namespace colorphrase::tools
