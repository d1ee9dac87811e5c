// SPDX-License-Identifier: Apache-2.0
// Case folding for the texts the tools compare (phrase words, host names): ASCII letters only,
// so that neither the locale nor a byte of a UTF-8 sequence changes what matches.
#pragma once

#include <string>
#include <string_view>

namespace colorphrase::tools {

// `text` with A-Z lowered; every other byte as it is.
std::string ascii_lower(std::string_view text);

}  // namespace colorphrase::tools
