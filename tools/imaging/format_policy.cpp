// SPDX-License-Identifier: Apache-2.0
#include "imaging/format_policy.h"

#include <iterator>

namespace colorphrase::tools {

namespace {

// Answers format and input questions from two constant tables, so a change of policy is a change
// of a row. save_format_of scans the first by suffix and falls back to the defaults of
// save_format. rule_for scans the second by input_case and falls back to its last row, and
// rule_text builds on it, filling the caller's detail into the row's text. Nothing here changes
// after start-up.
struct format_row {
  const char* suffix;
  save_format format;
};

// The values are positional, in the order of save_format's fields: lossy, has_alpha, holds_pages,
// keeps_compression, pages_of_any_size. A field left out at the end keeps its default, so only
// tiff has the fifth set.
constexpr save_format jpeg{true, false, false, false};
constexpr save_format webp{true, true, true, false};
constexpr save_format tiff{false, true, true, true, true};
constexpr save_format gif{false, true, true, false};
constexpr save_format pnm{false, false, false, false};

// Spellings of one format share a constant, so .jpg, .jpeg and .jpe cannot drift apart.
constexpr format_row formats[] = {
    {".jpg", jpeg},  {".jpeg", jpeg}, {".jpe", jpeg}, {".webp", webp}, {".tif", tiff},
    {".tiff", tiff}, {".gif", gif},   {".ppm", pnm},  {".pnm", pnm},
};

// The bool is `refused`: false makes the text a note, true an error. Each text has at most one
// "{}", because rule_text fills only the first. data_warning must stay last, as rule_for falls
// back to that row.
constexpr input_rule rules[] = {
    {input_case::sixteen_bit, false, "16-bit samples reduced to 8 bits"},
    {input_case::grey, false, "greyscale processed as RGB"},
    {input_case::grey_profile, false,
     "greyscale processed as RGB; its grey ICC profile was dropped"},
    {input_case::alpha_flattened, false, "the format has no alpha channel; flattened onto white"},
    {input_case::pages_kept, false, "all {} pages processed"},
    {input_case::pages_differ_kept, false,
     "all {} pages processed; they differ in size, so each was processed and written on its own"},
    {input_case::page_taken, false, "page {} taken"},
    {input_case::resolution_no_unit, false,
     "its resolution has no unit; {} taken as dots per inch"},
    {input_case::metadata_warning, false,
     "libvips warned about its metadata, not its pixels, which were read whole: {}"},
    {input_case::first_page_shown, false,
     "the first of its {} is shown here and downloaded as PNG or JPEG; the TIFF download keeps "
     "them all"},
    {input_case::pages_differ_first, false,
     "its {} pages differ in size; only the first is used here"},
    {input_case::download_loses_profile, false,
     "the {} download cannot keep its embedded ICC profile; its colours would be read as sRGB"},
    {input_case::download_loses_alpha, false,
     "the JPEG download has no alpha channel; it is flattened onto white"},
    {input_case::not_opened_here, true,
     "{} are not opened here (only raster formats libvips trusts: PNG, JPEG, TIFF, WebP, GIF "
     "and HEIF); convert it first, or use colorphrase apply"},
    {input_case::float_samples, true,
     "{} samples are not supported; only 8- and 16-bit images are"},
    {input_case::cmyk, true, "CMYK images are not supported; convert the image to RGB first"},
    {input_case::other_colour_space, true,
     "the {} colour space is not supported; convert the image to RGB first"},
    {input_case::band_count, true, "{} images are not supported"},
    {input_case::pages_to_single_page, true,
     "has {}; take one with --page N, or write .tif, .gif or .webp to keep them all"},
    {input_case::pages_differ, true,
     "has {} pages of different sizes, which only TIFF holds; write .tif to keep them all, or "
     "take one with --page N"},
    {input_case::profile_not_kept, true,
     "{} does not keep the input's embedded ICC profile, so the colours would be read as sRGB"},
    {input_case::profile_dropped_by_options, true,
     "the save options {} drop the input's embedded ICC profile, so the colours would be read as "
     "sRGB"},
    {input_case::data_warning, true, "the image data is truncated or corrupt ({})"},
};

}  // namespace

save_format save_format_of(const std::string& extension) {
  for (const format_row& row : formats)
    if (extension == row.suffix) return row.format;
  // ".png" ends here too, having no row: lossless, with alpha, one page.
  return {};
}

const input_rule& rule_for(input_case which) {
  for (const input_rule& rule : rules)
    if (rule.which == which) return rule;
  // Reached only by a case without a row. The last row is a refusal, so a case added to the enum
  // but forgotten in the table is reported as refused, not as a harmless note.
  return rules[std::size(rules) - 1];
}

std::string rule_text(input_case which, std::string_view detail) {
  std::string text = rule_for(which).text;
  const size_t slot = text.find("{}");
  // For page_taken, the detail "3" turns "page {} taken" into "page 3 taken". A text without a
  // slot ignores the detail, and an empty detail just removes the braces.
  if (slot != std::string::npos) text.replace(slot, 2, detail);
  return text;
}

}  // namespace colorphrase::tools
