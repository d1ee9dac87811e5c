// SPDX-License-Identifier: Apache-2.0
// The files the page offers: the processed image at full size, the adjustment baked into the
// files `colorphrase lut` writes, and the inputs as files the other tools read.
#pragma once

#include <chrono>
#include <string>

#include "serve/image_store.h"
#include "serve/render.h"

namespace colorphrase::serve {

struct download_file {
  std::string bytes;
  std::string content_type;
  std::string file_name;  // suggested to the browser
  int status = 200;
  std::string error;
  std::string member;  // the request member the error is about, if any
};

// The formats: "png", "jpeg", "tiff" (the image at full size), "cube", "hald", "icc",
// "icc-input" (at the sizes `colorphrase lut` uses by default, byte for byte its files; not
// "icc-output", which needs the printer's profile), "preset" (the phrase, for
// --phrase-file), "tone" and "mimic" (number files for --tone and --mimic). Any other format is
// refused (400) with the list. "preset-file" is the settings as a NAME.preset file
// (docs/presets.md) under the name and description in `label`.
struct preset_label {
  std::string name;
  std::string description;
};
download_file make_download(const stored_image& image, const tools::adjustment_inputs& inputs,
                            const std::string& format, std::chrono::milliseconds time_limit,
                            const preset_label& label = {});

}  // namespace colorphrase::serve
