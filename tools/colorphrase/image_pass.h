// Running images through the library's pixel pass with libvips: streaming, on libvips' threads.
#pragma once

#include <vips/vips.h>

#include <string>
#include <vector>

#include "pipeline/prepared_pass.h"

namespace colorphrase::tools {

// Exit codes of the program.
enum exit_code : int {
  exit_ok = 0,
  exit_usage = 1,   // usage or phrase error
  exit_input = 2,   // input unreadable, corrupt or unsupported
  exit_output = 3,  // output could not be written
};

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

// What to do with an image that is not plain 8-bit RGB.
struct prepared_input {
  image_ref image;                 // 8-bit, 3 colour bands first, extra bands (alpha) after
  std::vector<std::string> notes;  // e.g. "16-bit samples reduced to 8 bits"
  std::string error;               // set when the image cannot be processed
};

// Brings a loaded image to 8-bit RGB(A): greyscale is widened to RGB, 16-bit is reduced to 8 bits.
// CMYK, Lab and other colour spaces, and float samples, are refused with a reason.
prepared_input prepare_input(VipsImage* loaded);

// Shared by every region a pass computes; input_failed tells a read error from a write error.
struct pass_state {
  const prepared_pass* pass = nullptr;
  volatile gint input_failed = 0;
};

// A lazy image that runs every pixel of `input` (prepared as above) through the chain. The
// pixels are computed region by region when the result is written, on libvips' worker threads.
image_ref attach_pass(VipsImage* input, pass_state* state);

struct apply_options {
  const prepared_pass* pass = nullptr;
  bool progress = false;  // draw a progress bar on stderr
  bool in_place = false;  // OUTPUT may be the same file as INPUT
};

struct apply_result {
  int code = exit_ok;
  std::string error;  // one line, naming the file
  std::vector<std::string> notes;
};

// Reads INPUT, runs the pass, writes OUTPUT (format by its suffix; libvips save options may
// follow in brackets, as in "out.jpg[Q=95]"). OUTPUT appears only when everything succeeded.
apply_result apply_file(const std::string& input, const std::string& output,
                        const apply_options& options);

// Whether libvips can write the format that the file name's suffix names.
bool can_save(const std::string& output);

// Writes an image through a temporary file renamed into place. Returns exit_ok, or exit_output
// with `error` set (or exit_input when the image's source failed, per `state`).
int write_image(VipsImage* image, const std::string& output, const pass_state* state, bool progress,
                std::string* error);

}  // namespace colorphrase::tools
