// SPDX-License-Identifier: Apache-2.0
// Range requests: which answers honour a Range header, and the headers that say so. The library
// applies a range to whatever answer it writes; only the files (the page's own, the downloads and
// the rendered pictures) are meant to be read in parts, never a JSON answer or an error.
#pragma once

#include <httplib.h>

namespace colorphrase::serve {

// Before the route runs: a Range header is forgotten, so the whole answer goes out (200), when
// it names more than one range (the library would build a multipart answer of every range in
// memory, however many) or when the path answers with JSON.
void keep_ranges_where_honoured(const httplib::Request& request);

// An error is always sent whole, whatever the Range header asked for.
void send_errors_whole(const httplib::Request& request);

// After the route, before the headers are written: a file that is sent whole or in part says
// that it takes ranges, and a range past the end is refused with the file's length alone.
void finish_range_headers(const httplib::Request& request, httplib::Response& response);

}  // namespace colorphrase::serve
