// SPDX-License-Identifier: Apache-2.0
#include "serve/upload_body.h"

#include <utility>

#include "serve/bounded_body.h"

namespace colorphrase::serve {

// Collects an upload in a buffer bounded by `limit`, then settles the outcome. A plain body is
// appended as it comes; in a multipart form one part is chosen while the data streams past.
// `bytes` is filled only when the status is still 200.
upload_body read_upload_body(const httplib::Request& request, const httplib::ContentReader& reader,
                             size_t limit) {
  upload_body body;
  bounded_body collected(limit);
  auto append = [&collected](const char* data, size_t length) {
    return collected.append(data, length);
  };
  bool read = false;
  if (request.is_multipart_form_data()) {
    // The first part that carries a file name is the image; failing that, the first part.
    int part = 0;
    bool keeping = false;
    bool have_file = false;
    read = reader(
        [&](const httplib::MultipartFormData& header) {
          ++part;
          // With parts "note" (no file name), "a.png" and "b.png", the note is kept at first, then
          // cleared for a.png, and b.png is skipped.
          keeping = !have_file && (part == 1 || !header.filename.empty());
          if (keeping && !header.filename.empty()) {
            have_file = true;
            body.file_name = header.filename;
          }
          if (keeping) collected.clear();
          return true;
        },
        [&](const char* data, size_t length) { return !keeping || append(data, length); });
  } else {
    read = reader(append);
  }
  // Tested before `read`, since stopping at the limit can also make the reader report failure,
  // which would be answered as 400.
  if (collected.too_large()) {
    body.status = 413;
    body.error = "the file is larger than " + limit_text(limit) +
                 ", the most this server takes (--max-upload-mb)";
  } else if (!read) {
    body.status = 400;
    body.error = "the upload could not be read to its end";
  }
  if (body.status == 200) body.bytes = std::move(collected.bytes());
  return body;
}

}  // namespace colorphrase::serve
