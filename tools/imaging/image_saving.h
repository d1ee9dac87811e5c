// SPDX-License-Identifier: Apache-2.0
// Saving an image: the format by the file name's suffix, libvips save options in brackets
// ("out.jpg[Q=95]"), through a temporary file renamed into place.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/exit_codes.h"
#include "imaging/format_policy.h"
#include "imaging/region_pass.h"

namespace colorphrase::tools {

// "out.jpg[Q=95]" -> ("out.jpg", "[Q=95]").
std::pair<std::string, std::string> split_save_options(const std::string& output);

// The suffix of `path` in lower case, with its point: ".jpg" (as name_suffix finds it).
std::string lower_extension(const std::string& path);

// Whether libvips can write the format that the file name's suffix names.
bool can_save(const std::string& output);

// Where a save went wrong, and what the caller should say or try.
struct save_outcome {
  int code = exit_ok;
  std::string error;            // one line; never the temporary file's name
  bool input_failed = false;    // the cause is the input, not the output
  bool threads_failed = false;  // libvips could not start its worker threads
  bool out_of_memory = false;
  std::vector<std::string> notes;  // e.g. a leftover temporary removed
};

// What libvips is given to pick the saver by: OUTPUT itself, or for "-" the --format value as
// a suffix (".png", or ".jpg[Q=80]").
std::string save_suffix(const std::string& output, const std::string& stream_format);

// Writes `image` to OUTPUT through a temporary file renamed into place, or for "-" to standard
// output once the whole file is made. Before the output appears, the image (and so its
// loader) is released and `check_input` says whether the input is to be taken as failed (a
// non-empty reason) after all: libvips reports some faults of the data only as warnings, and
// some only when the loader is closed.
save_outcome save_image(image_ref image, const std::string& output,
                        const std::string& stream_format, const pass_state* state, bool progress,
                        const std::function<std::string()>& check_input);

// save_image for an image the caller keeps and no input check. Returns exit_ok, or exit_output
// with `error` set (or exit_input when the image's source failed, per `state`).
int write_image(VipsImage* image, const std::string& output, const pass_state* state, bool progress,
                std::string* error);

}  // namespace colorphrase::tools
