// SPDX-License-Identifier: Apache-2.0
#include "serve/downloads.h"

#include <cctype>
#include <filesystem>
#include <iterator>
#include <optional>

#include "common/core_interface.h"
#include "common/number_list.h"
#include "common/preset_file.h"
#include "imaging/format_policy.h"
#include "luts/cube_writer.h"
#include "luts/hald_writer.h"
#include "luts/icc_writer.h"
#include "luts/lut_file.h"

namespace colorphrase::serve {

namespace {

// Builds the file for a download request from a stored image and the adjustment inputs. A table
// gives each format its content type, its file name or suffix and, where it applies, an image
// encoding or a LUT size. make_download looks the format up and takes one of three paths: render
// and encode the image, write the inputs out as text, or bake the adjustment into a LUT. Failures
// come back in the same struct, as a status and an error.
struct format_entry {
  const char* format;
  const char* content_type;
  const char* suffix;  // after the image's own name for the image formats
  std::optional<image_format> image = std::nullopt;  // the image at full size, so encoded
  int lut_size = 0;  // a LUT file at `colorphrase lut`'s default --size
};

// The order here is the order of the list in the error message. A row with neither an image
// encoding nor a size needs its own branch in make_download, or it would reach the LUT encoder
// with size 0.
const format_entry formats[] = {
    {"png", "image/png", "-adjusted.png", image_format::png},
    {"jpeg", "image/jpeg", "-adjusted.jpg", image_format::jpeg},
    {"tiff", "image/tiff", "-adjusted.tif", image_format::tiff},
    {"cube", "text/plain; charset=utf-8", "colorphrase.cube", std::nullopt, lut::cube_default_size},
    {"hald", "image/png", "colorphrase-hald.png", std::nullopt, lut::hald_default_level},
    {"icc", "application/vnd.iccprofile", "colorphrase.icc", std::nullopt, lut::icc_default_size},
    {"icc-input", "application/vnd.iccprofile", "colorphrase-input.icc", std::nullopt,
     lut::icc_default_size},
    {"preset", "text/plain; charset=utf-8", "preset.txt"},
    {"tone", "text/plain; charset=utf-8", "tone.txt"},
    {"mimic", "text/plain; charset=utf-8", "mimic.txt"},
    {"preset-file", "text/plain; charset=utf-8", ".preset"},
};

const format_entry* find_format(const std::string& format) {
  for (const auto& entry : formats)
    if (format == entry.format) return &entry;
  return nullptr;
}

// "format: expected png, jpeg, ... or mimic", from the table.
std::string unknown_format_error() {
  std::string error = "format: expected ";
  const size_t count = std::size(formats);
  for (size_t i = 0; i < count; ++i) {
    // Three formats a, b and c would read "a, b or c".
    if (i > 0) error += i + 1 == count ? " or " : ", ";
    error += formats[i].format;
  }
  return error;
}

// Numbers `per_line` to a line, as the number files of --tone and --mimic hold them.
std::string number_lines(const float* begin, const float* end, size_t per_line) {
  std::string text;
  for (const float* p = begin; p != end; ++p) {
    text += tools::shortest_decimal(*p);
    // A line ends after each full row and after the last number: five numbers at 3 to a line give
    // rows of 3 and 2. An empty range gives no text.
    text += static_cast<size_t>(p - begin + 1) % per_line == 0 || p + 1 == end ? "\n" : " ";
  }
  return text;
}

// The image's name without its suffix, in characters that are safe in a header and in any file
// system.
std::string file_stem(const std::string& name) {
  // "my photo.v2.png" gives "my_photo.v2": only the last suffix goes, and each byte outside the
  // set becomes '_'. The cast to unsigned char is needed because isalnum is undefined for most
  // negative values.
  std::string stem = std::filesystem::path(name).stem().string();
  for (char& c : stem)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') c = '_';
  // A leading dot would make a hidden file on Unix: ".png" is its own stem and becomes
  // "image.png". An empty stem becomes "image".
  return stem.empty() || stem[0] == '.' ? "image" + stem : stem;
}

}  // namespace

download_file make_download(const stored_image& image, const tools::adjustment_inputs& inputs,
                            const std::string& format, std::chrono::milliseconds time_limit,
                            const preset_label& label) {
  download_file file;
  const format_entry* entry = find_format(format);
  // Returns a copy of `file` as it stands, so `member` has to be set before the call.
  auto fail = [&](int status, const std::string& error) {
    file.status = status;
    file.error = error;
    return file;
  };
  if (entry == nullptr) {
    file.member = "format";
    return fail(400, unknown_format_error());
  }
  file.content_type = entry->content_type;
  file.file_name = entry->suffix;

  if (entry->image) {
    file.file_name = file_stem(image.name) + entry->suffix;
    // A format that holds pages gets them all.
    const std::string suffix = entry->suffix;
    // The table's suffix picks the format: "-adjusted.tif" is cut to ".tif".
    const bool all_pages =
        image.pages && tools::save_format_of(suffix.substr(suffix.rfind('.'))).holds_pages;
    render_result rendered = render_image(all_pages ? image.pages.get() : image.image.get(),
                                          std::nullopt, inputs, render_view::after, time_limit);
    if (!rendered.image) return fail(rendered.status, rendered.error);
    encoded_image encoded =
        encode_image(rendered.image.get(), *entry->image, image.tiff_compression);
    if (!encoded.error.empty()) return fail(500, encoded.error);
    file.bytes = std::move(encoded.bytes);
    return file;
  }
  if (format == "preset") {
    if (!inputs.phrase) return fail(400, "there is no phrase to save");
    file.bytes = *inputs.phrase;
    return file;
  }
  if (format == "preset-file") {
    if (!tools::is_preset_name(label.name)) {
      file.member = "name";
      return fail(400,
                  "name: a preset's name is 1 to 64 letters, digits, - and _, beginning with a "
                  "letter or digit");
    }
    if (!inputs.phrase && !inputs.tone && !inputs.mimic)
      return fail(400, "nothing to save: type a phrase, or set the tone or the mimic block");
    const tools::preset saved{label.name, label.description, inputs.phrase, inputs.tone,
                              inputs.mimic};
    file.bytes = tools::format_preset(saved);
    file.file_name = label.name + entry->suffix;
    return file;
  }
  if (format == "tone") {
    if (!inputs.tone) return fail(400, "no tone settings are set");
    const std::vector<float>& tone = *inputs.tone;
    file.bytes = "# lightness, contrast, chroma, red, green, blue (colorphrase --tone)\n" +
                 number_lines(tone.data(), tone.data() + tone.size(), 6);
    return file;
  }
  if (format == "mimic") {
    if (!inputs.mimic) return fail(400, "no mimic block is set");
    const float* mimic = inputs.mimic->data();
    // The first number stands on its own line; the 18 after it make six rows of three, one for
    // each colour named in the heading.
    file.bytes =
        "# curve, then the images of red, green, blue, cyan, magenta, yellow (colorphrase "
        "--mimic)\n" +
        number_lines(mimic, mimic + 1, 1) +
        number_lines(mimic + 1, mimic + inputs.mimic->size(), 3);
    return file;
  }

  // The LUT files, as `colorphrase lut` writes them at its default sizes.
  if (!inputs.phrase && !inputs.mimic && !inputs.tone)
    return fail(400, "nothing to bake: type a phrase, or set the tone or the mimic block");
  const prepared_pass pass = tools::prepare_pass(inputs);
  const std::string description =
      lut::describe_adjustment(inputs.phrase, inputs.mimic.has_value(), inputs.tone.has_value());
  std::string error;
  // One call serves the four LUT formats, told apart by `format`. The pieces are joined in memory
  // and the callback never refuses one, so a failure here is the encoder's own.
  const bool encoded = lut::encode_lut_file(
      pass.chain(), {format, entry->lut_size, false, {}}, description,
      [&](std::string_view piece, std::string*) {
        file.bytes.append(piece);
        return true;
      },
      error);
  if (!encoded) return fail(500, error);
  return file;
}

}  // namespace colorphrase::serve
