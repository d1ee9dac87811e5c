/*
 * Turns one input path into one output file, making the cheap refusals first: the paths, the
 * output suffix and the loader lookup come before any pixels are decoded. The input is opened for
 * sequential access, so pixels are decoded as they are pulled, and damage can surface as late as
 * the write. Every return hands back the same result record, with the code, the error line and the
 * notes gathered so far.
 */
#include "apply_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "image_saving.h"
#include "input_preparation.h"
#include "region_pass.h"

namespace colorphrase::tools {

namespace fs = std::filesystem;

apply_result apply_file(const std::string& input, const std::string& output,
                        const apply_options& options) {
  apply_result result;
  // Drops warnings left from before this call, so that those taken later can be put down to this
  // file.
  take_vips_warnings();
  auto fail = [&](int code, const std::string& file, const std::string& reason) {
    result.code = code;
    result.error = file + ": " + reason;
    std::string details;
    // The reason may already quote a warning, so only new ones are added: reason "x" with warnings
    // "x" and "y" gives "x; y".
    for (const auto& warning : take_vips_warnings())
      if (warning.rfind("error in tile", 0) != 0 && reason.find(warning) == std::string::npos)
        details += "; " + warning;
    result.error += details;
    return result;
  };

  std::error_code ec;
  const fs::file_status status = fs::status(input, ec);
  if (!fs::exists(status)) return fail(exit_input, input, "no such file");
  if (fs::is_directory(status)) return fail(exit_input, input, "is a directory");
  if (::access(input.c_str(), R_OK) != 0)
    return fail(exit_input, input, std::string("cannot read: ") + std::strerror(errno));

  // For "out.jpg[Q=95]" this is "out.jpg": the file system checks and the suffix test must not see
  // the brackets, while write_image needs the full string.
  const std::string output_path = split_save_options(output).first;
  if (!can_save(output))
    return fail(exit_usage, output,
                "unknown output format \"" + fs::path(output_path).extension().string() +
                    "\" (use .png, .jpg, .tif, .webp or .ppm)");
  // Compares the files themselves, not their spelling, so a link or "./a.png" for "a.png" is
  // caught too. The existence test comes first because a new output has nothing to compare.
  if (fs::exists(output_path, ec) && fs::equivalent(input, output_path, ec) && !options.in_place)
    return fail(exit_usage, output, "is the input file; pass --in-place to replace it");

  if (vips_foreign_find_load(input.c_str()) == nullptr) {
    // The failed lookup leaves text in the libvips error buffer, which would otherwise turn up in
    // a later message.
    vips_error_clear();
    return fail(exit_input, input, "not an image format libvips reads, or the file is corrupt");
  }
  image_ref loaded(vips_image_new_from_file(input.c_str(), "access", VIPS_ACCESS_SEQUENTIAL,
                                            "fail_on", VIPS_FAIL_ON_ERROR, nullptr));
  if (!loaded) return fail(exit_input, input, "cannot read: " + take_vips_error());

  prepared_input prepared = prepare_input(loaded.get());
  if (!prepared.error.empty()) return fail(exit_input, input, prepared.error);
  for (auto& note : prepared.notes) result.notes.push_back(input + ": " + note);

  pass_state state;
  state.pass = options.pass;
  image_ref processed = attach_pass(prepared.image.get(), &state);
  if (!processed) return fail(exit_input, input, take_vips_error());

  const std::string extension = lower_extension(output_path);
  if (vips_image_hasalpha(processed.get()) &&
      (extension == ".jpg" || extension == ".jpeg" || extension == ".jpe" || extension == ".ppm" ||
       extension == ".pnm")) {
    // Transparent parts print as paper, so they become white rather than black.
    double white[] = {255, 255, 255};
    VipsArrayDouble* background = vips_array_double_new(white, 3);
    image_ref flat;
    const int failed = vips_flatten(processed.get(), flat.out(), "background", background, nullptr);
    // The flatten call holds its own reference while it needs the array, so ours is released
    // before the result is tested, on both paths.
    vips_area_unref(VIPS_AREA(background));
    if (failed != 0) return fail(exit_output, output, take_vips_error());
    processed = std::move(flat);
    result.notes.push_back(output + ": the format has no alpha channel; flattened onto white");
  }

  std::string error;
  const int code = write_image(processed.get(), output, &state, options.progress, &error);
  // A failure to read pixels during the write is the input's fault, so the message names the input
  // rather than the output.
  if (code == exit_input)
    return fail(code, input, "the image data is truncated or corrupt (" + error + ")");
  if (code != exit_ok) return fail(code, output, "cannot write: " + error);
  for (const auto& warning : take_vips_warnings()) result.notes.push_back(input + ": " + warning);
  return result;
}

}  // namespace colorphrase::tools
