// Saving an image: the format by the file name's suffix, libvips save options in brackets
// ("out.jpg[Q=95]"), through a temporary file renamed into place.
#pragma once

#include <string>
#include <utility>

#include "common/exit_codes.h"
#include "region_pass.h"

namespace colorphrase::tools {

// "out.jpg[Q=95]" -> ("out.jpg", "[Q=95]").
std::pair<std::string, std::string> split_save_options(const std::string& output);

// The suffix of `path` in lower case, with its point: ".jpg".
std::string lower_extension(const std::string& path);

// Whether libvips can write the format that the file name's suffix names.
bool can_save(const std::string& output);

// Writes an image through a temporary file renamed into place. Returns exit_ok, or exit_output
// with `error` set (or exit_input when the image's source failed, per `state`).
int write_image(VipsImage* image, const std::string& output, const pass_state* state, bool progress,
                std::string* error);

}  // namespace colorphrase::tools
