// SPDX-License-Identifier: Apache-2.0
// An adjustment carried to the other front ends (the serve page's "copy as"): the `colorphrase
// apply` command, the CUPS `lp` options, the printer application's `submit` options and the Python
// call, each giving the same bytes as the page's own download of that image.
#pragma once

#include <string>
#include <string_view>

#include "common/adjustment_inputs.h"

namespace colorphrase::tools {

struct copy_texts {
  std::string apply;        // colorphrase apply IN OUT --phrase ... --tone ... --mimic ...
  std::string lp;           // lp -o 'colorphrase-text="..."' -o colorphrase-tone=... IN
  std::string printer_app;  // colorphrase-printer-app submit -d PRINTER -o ... IN
  std::string python;       // the lines of a Python script
};

// `image_name`: the file the user has (the upload's name); the result is written beside it as
// NAME-colorphrase.png.
copy_texts copy_as(const adjustment_inputs& inputs, std::string_view image_name);

// `text` as one word for a POSIX shell.
std::string shell_word(std::string_view text);

}  // namespace colorphrase::tools
