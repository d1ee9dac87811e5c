// SPDX-License-Identifier: Apache-2.0
// The one policy every front end follows for images (the colorphrase program, serve and the
// Python module): what each output format keeps, and what each kind of input gets, with the
// note or error said for every loss. The README, docs/serve.md and python/README.md describe
// these two tables.
#pragma once

#include <string>
#include <string_view>

namespace colorphrase::tools {

// What an output format keeps, looked up by its suffix (lower case, with its point). A suffix
// not in the table is taken as lossless, with alpha, one page.
struct save_format {
  bool lossy = false;              // a quality setting applies (JPEG, WebP)
  bool has_alpha = true;           // transparency can be stored (not in JPEG or PPM)
  bool holds_pages = false;        // several pages in one file (TIFF, GIF, WebP)
  bool keeps_compression = false;  // written with the input's compression when it had one (TIFF)
  bool pages_of_any_size = false;  // pages of different sizes in one file (TIFF)
};
save_format save_format_of(const std::string& extension);

// What each kind of input gets. A note goes with a file that is written; a refusal fails it.
enum class input_case {
  sixteen_bit,             // note: reduced to 8 bits (the top byte of each sample)
  grey,                    // note: processed and written as RGB
  grey_profile,            // note: as grey, and its grey ICC profile dropped
  alpha_flattened,         // note: the output format has no alpha; flattened onto white
  pages_kept,              // note: every page processed, where the output holds pages
  pages_differ_kept,       // note: pages of different sizes processed page by page (TIFF)
  page_taken,              // note: the one page asked for
  resolution_no_unit,      // note: a resolution without a unit is taken as dots per inch
  metadata_warning,        // note: a warning about metadata or a profile; the pixels are whole
  first_page_shown,        // note (serve): the page shows the first page or frame; TIFF keeps all
  pages_differ_first,      // note (serve): pages of different sizes; the first one only is used
  download_loses_profile,  // note (serve): a download format that cannot keep the profile
  download_loses_alpha,    // note (serve): the JPEG download is flattened onto white
  not_opened_here,       // refused (serve, 415): a loader blocked for files from others (PDF, SVG)
  float_samples,         // refused (exit 2)
  cmyk,                  // refused (exit 2)
  other_colour_space,    // refused (exit 2): Lab, XYZ, ...
  band_count,            // refused (exit 2): e.g. 2-band sRGB
  pages_to_single_page,  // refused (exit 1): take one with --page, or a format that holds pages
  pages_differ,          // refused (exit 1) where the output cannot hold pages of several sizes
  profile_not_kept,      // refused (exit 3): the formats that keep it, or --drop-profile
  profile_dropped_by_options,  // error: the save options ([strip]) drop it where the format keeps
                               // it
  data_warning,                // refused (exit 2): the pixel data is truncated or corrupt
};

struct input_rule {
  input_case which;
  bool refused;
  const char* text;  // "{}" stands for the detail the caller gives
};

// The row of the table for `which`, and its text with `detail` in place of "{}".
const input_rule& rule_for(input_case which);
std::string rule_text(input_case which, std::string_view detail = {});

}  // namespace colorphrase::tools
