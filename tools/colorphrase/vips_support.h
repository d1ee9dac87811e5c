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

// Routes libvips' warnings (a truncated JPEG, say) into a list instead of onto stderr, so they
// can be shown beside the file they concern.
void capture_vips_warnings();
std::vector<std::string> take_vips_warnings();

// libvips reports a tile of the input it could not read as a warning ("error in tile ..."), and
// a write can still succeed with that tile left blank. Returns the loader's own complaint (or
// the tile message) when that happened, else an empty string. The list is left as it is.
std::string unreadable_tile_warning();

}  // namespace colorphrase::tools
