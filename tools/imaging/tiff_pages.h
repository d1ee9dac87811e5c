// SPDX-License-Identifier: Apache-2.0
// A TIFF whose pages differ in size, written a page at a time: libvips holds the pages of one
// image at one size, so such a file is processed page by page and its pages written here.
#pragma once

#include <cstdint>
#include <string>

#include "common/atomic_file.h"
#include "imaging/vips_support.h"

namespace colorphrase::tools {

class tiff_page_writer {
 public:
  // Pages go to `file`'s temporary (opened), compressed with libtiff's `compression` and
  // `predictor` codes (those of the input's first page).
  tiff_page_writer(atomic_file& file, uint16_t compression, uint16_t predictor);
  ~tiff_page_writer();
  tiff_page_writer(const tiff_page_writer&) = delete;
  tiff_page_writer& operator=(const tiff_page_writer&) = delete;

  bool open(std::string* error);
  // One page: an 8-bit image of 3 bands, or 4 with alpha, held in memory; its resolution and
  // ICC profile go with it.
  bool add_page(VipsImage* page, std::string* error);
  // Writes what is left; the file is whole once this returns true.
  bool finish(std::string* error);

  std::string& error_text() { return error_; }
  // A write to the file failed with this errno: that is the cause whatever libtiff says.
  void note_write_error(int error_number) { write_error_ = error_number; }
  int descriptor() const { return file_.descriptor(); }

 private:
  atomic_file& file_;
  uint16_t compression_;
  uint16_t predictor_;
  void* tiff_ = nullptr;
  std::string error_;  // libtiff's last complaint
  int write_error_ = 0;

  // Why the writer failed: the system's reason for a failed write, else libtiff's, else
  // `fallback`.
  std::string failure(const char* fallback) const;
};

}  // namespace colorphrase::tools
