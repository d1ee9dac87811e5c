// SPDX-License-Identifier: Apache-2.0
#include "luts/lut_file.h"

#include "luts/cube_writer.h"
#include "luts/hald_writer.h"
#include "luts/icc_input_writer.h"
#include "luts/icc_output_writer.h"
#include "luts/icc_writer.h"

namespace colorphrase::lut {

namespace {

// Text made only of blanks finds no first character and comes back empty, so the subtraction below
// never works from npos.
std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n\f\v";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

// A phrase that is absent or blank falls through to the flags, and a usable one hides them. With
// both flags set and no phrase, the result is "colorphrase: mimic block and tone settings".
std::string describe_adjustment(const std::optional<std::string>& phrase, bool mimic, bool tone) {
  if (phrase && !trimmed(*phrase).empty()) return trimmed(*phrase);
  std::string parts;
  if (mimic) parts = "mimic block";
  if (tone) parts += parts.empty() ? "tone settings" : " and tone settings";
  if (parts.empty()) parts = "empty phrase";
  return "colorphrase: " + parts;
}

int grid_points(const std::string& format, int size) {
  return format == "hald" ? hald_grid_size(size) : size;
}

// Only "cube" reaches the sink piece by piece; the other formats are built whole in memory and
// handed over in one call, so a failed encoding sends nothing.
bool encode_lut_file(const std::string& format, const lut_grid& grid,
                     const std::string& description, const file_sink& sink, std::string& error) {
  if (format == "cube")
    return write_cube_file(grid, description,
                           [&](std::string_view piece) { return sink(piece, &error); });
  std::string bytes;
  // The last branch takes every name not matched before it, so a misspelt format would come out as
  // a device link.
  const bool encoded = format == "hald" ? hald_png_bytes(grid, bytes, error)
                       : format == "icc-input"
                           ? icc_input_profile_bytes(grid, description, bytes, error)
                           : icc_profile_bytes(grid, description, bytes, error);
  return encoded && sink(bytes, &error);
}

bool encode_lut_file(const pixel_chain& chain, const lut_request& request,
                     const std::string& description, const file_sink& sink, std::string& error) {
  // Handled before any grid is sampled, because this profile is computed from the chain itself.
  if (request.format == "icc-output") {
    if (request.truncating) {
      error = "an icc-output profile is not made for truncating appliers";
      return false;
    }
    std::string bytes;
    return icc_output_profile_bytes(chain, request.size, request.base_profile, description, bytes,
                                    error) &&
           sink(bytes, &error);
  }
  lut_grid grid = sample_grid(chain, grid_points(request.format, request.size));
  // Has to come between sampling and encoding, since the encoders see only the grid.
  if (request.truncating) offset_for_truncating(grid);
  return encode_lut_file(request.format, grid, description, sink, error);
}

}  // namespace colorphrase::lut
