// SPDX-License-Identifier: Apache-2.0
// The JSON answer of every refused request: the message for a person, and fields a program
// routes by, so that no client ever has to read the message to tell one failure from another.
#pragma once

#include <string>
#include <string_view>

namespace httplib {
struct Response;
}

namespace colorphrase::serve {

// What a client can act on beyond the status. `code` empty: the one that goes with the status
// ("bad_request", "forbidden", "not_found", "too_large", "unsupported_image", "corrupt_image",
// "internal", "unavailable"). `member`: the request member the error is about, if any.
struct error_detail {
  std::string_view code;
  std::string_view member;
};

// The code a status stands for when the source gives none.
std::string_view status_code_name(int status);

// {"error": MESSAGE, "code": CODE, "member": MEMBER (only when there is one)} with `status`.
void send_error(httplib::Response& response, int status, const std::string& message,
                error_detail detail = {});

}  // namespace colorphrase::serve
