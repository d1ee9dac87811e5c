// SPDX-License-Identifier: Apache-2.0
// The body of an image upload, read as it arrives whatever its content type: the file itself
// (curl --data-binary sends it as a form, which is not parsed), or the file part of a
// multipart form (curl -F, an HTML form). A body past the limit is refused with that reason.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>

namespace colorphrase::serve {

struct upload_body {
  std::string bytes;
  std::string file_name;  // from a multipart form's part, when it names one
  int status = 200;       // 413 past the limit, 400 when the body could not be read
  std::string error;
};

upload_body read_upload_body(const httplib::Request& request, const httplib::ContentReader& reader,
                             size_t limit);

}  // namespace colorphrase::serve
