// SPDX-License-Identifier: Apache-2.0
#include "imaging/apply_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <system_error>

#include "common/bounded_read.h"
#include "imaging/image_loading.h"
#include "imaging/image_saving.h"
#include "imaging/input_preparation.h"
#include "imaging/profile_keeping.h"
#include "imaging/region_pass.h"

namespace colorphrase::tools {

namespace fs = std::filesystem;

namespace {

std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// One attempt at a file; `retry` is set when libvips could not start its threads.
struct attempt_result {
  apply_result result;
  bool retry = false;
};

class file_job {
 public:
  file_job(const std::string& input, const std::string& output, const apply_options& options)
      : input_(input), output_(output), options_(options) {}

  attempt_result run();

 private:
  // Everything that fails the input is said with the file's name and what libvips logged.
  attempt_result fail(int code, const std::string& file, const std::string& reason);
  // The warnings libvips logged about the data, as one reason, or "".
  std::string data_warnings();
  std::optional<attempt_result> check_source();

  const std::string& input_;
  const std::string& output_;
  const apply_options& options_;
  image_source source_;
  std::string bytes_;  // a stream input, read whole
  attempt_result attempt_;
  vips_log log_;
};

attempt_result file_job::fail(int code, const std::string& file, const std::string& reason) {
  attempt_result failed = attempt_;
  failed.result.code = code;
  failed.result.error = file + ": " + reason;
  const vips_log log = take_vips_log();
  for (const auto& warning : log.warnings)
    if (failed.result.error.find(warning) == std::string::npos)
      failed.result.error += "; " + warning;
  return failed;
}

std::string file_job::data_warnings() {
  vips_log log = take_vips_log();
  for (auto& note : log.notes) log_.notes.push_back(std::move(note));
  std::string reason;
  for (const auto& warning : log.warnings) reason += (reason.empty() ? "" : "; ") + warning;
  // A tile the loader could not read may leave the write to succeed with the tile blank.
  if (reason.empty() && log.tile_failed) reason = "a tile could not be read";
  return reason;
}

}  // namespace

apply_result apply_file(const std::string& input, const std::string& output,
                        const apply_options& options) {
  take_vips_log();
  try {
    file_job job(input, output, options);
    std::vector<std::string> notes;
    while (true) {
      attempt_result attempt = job.run();
      const int threads = vips_concurrency_get();
      if (!attempt.retry || threads <= 1) {
        notes.insert(notes.end(), attempt.result.notes.begin(), attempt.result.notes.end());
        attempt.result.notes = std::move(notes);
        return attempt.result;
      }
      vips_concurrency_set(threads / 2);
      notes.push_back(input + ": libvips could not start " + std::to_string(threads) +
                      " threads; done again with " + std::to_string(threads / 2));
    }
  } catch (const std::bad_alloc&) {
    apply_result result;
    result.code = exit_output;
    result.error = output + ": not written: out of memory (fewer --threads need less)";
    return result;
  }
}

namespace {

std::optional<attempt_result> file_job::check_source() {
  if (input_ == "-" || is_stream_input(input_)) {
    // A stream can be read once: it is read whole, and every attempt opens the bytes.
    if (bytes_.empty()) {
      std::string error;
      std::optional<std::string> bytes = read_bounded(input_, image_stream_limit, &error);
      if (!bytes) {
        attempt_result failed;
        failed.result.code = exit_input;
        failed.result.error = error;
        return failed;
      }
      if (bytes->empty())
        return fail(exit_input, input_ == "-" ? "standard input" : input_, "no data");
      bytes_ = std::move(*bytes);
    }
    source_.name = input_ == "-" ? "standard input" : input_;
    source_.bytes = &bytes_;
    return std::nullopt;
  }
  source_.name = input_;
  source_.path = input_;
  struct stat info {};
  if (::stat(input_.c_str(), &info) != 0)
    return fail(
        exit_input, input_,
        errno == ENOENT ? "no such file" : std::string("cannot read: ") + std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return fail(exit_input, input_, "is a directory");
  if (!S_ISREG(info.st_mode)) return fail(exit_input, input_, "is a device, not a file");
  if (::access(input_.c_str(), R_OK) != 0)
    return fail(exit_input, input_, std::string("cannot read: ") + std::strerror(errno));
  return std::nullopt;
}

attempt_result file_job::run() {
  attempt_ = attempt_result();
  log_ = vips_log();
  auto& notes = attempt_.result.notes;
  if (auto failed = check_source()) return *failed;
  const std::string& name = source_.name;

  const bool to_stdout = output_ == "-";
  const std::string shown_output = to_stdout ? "standard output" : output_;
  if (to_stdout) {
    if (options_.stream_format.empty())
      return fail(exit_usage, shown_output,
                  "writing to standard output needs --format (png, jpg, tif, webp, ppm)");
    if (::isatty(STDOUT_FILENO))
      return fail(exit_usage, shown_output, "is a terminal; name an OUTPUT file or redirect it");
  }
  const std::string save_target = save_suffix(output_, options_.stream_format);
  const std::string output_path = split_save_options(save_target).first;
  const std::string extension = lower_extension(output_path);
  if (!can_save(save_target))
    return fail(exit_usage, shown_output,
                "unknown output format \"" + (to_stdout ? options_.stream_format : extension) +
                    "\" (use .png, .jpg, .tif, .webp or .ppm)");
  std::error_code ec;
  if (!to_stdout && source_.bytes == nullptr && fs::exists(output_path, ec) &&
      fs::equivalent(input_, output_path, ec) && !options_.in_place)
    return fail(exit_usage, output_, "is the input file; pass --in-place to replace it");

  const std::string loader = find_loader(source_);
  if (loader.empty())
    return fail(exit_input, name, "not an image format libvips reads, or the file is corrupt");

  // Read strictly: libvips then fails on what it would otherwise only warn about.
  std::vector<std::pair<std::string, std::string>> settings = {{"access", "sequential"},
                                                               {"fail_on", "warning"}};
  const bool drawn = loader_has(loader, "dpi");
  if (drawn) settings.emplace_back("dpi", number_text(options_.dpi));
  std::string error;
  image_ref loaded = open_image(source_, loader, settings, &error);
  if (!loaded) return fail(exit_input, name, "cannot read: " + error);

  const int pages = vips_image_get_n_pages(loaded.get());
  if (options_.page > pages)
    return fail(exit_usage, name,
                "has " + std::to_string(pages) + (pages == 1 ? " page" : " pages") +
                    "; there is no page " + std::to_string(options_.page));
  if (options_.page > 1 || (options_.page == 0 && pages > 1)) {
    if (options_.page == 0 && !save_format_of(extension).holds_pages)
      return fail(exit_usage, name,
                  "has " + std::to_string(pages) + " pages and " + extension +
                      " holds one; take one with --page N, or write .tif, .gif or .webp to keep "
                      "them all");
    settings.emplace_back(options_.page > 0 ? "page" : "n",
                          options_.page > 0 ? std::to_string(options_.page - 1) : "-1");
    loaded = open_image(source_, loader, settings, &error);
    if (!loaded) return fail(exit_input, name, "cannot read: " + error);
    if (options_.page == 0 && vips_image_get_page_height(loaded.get()) == loaded.get()->Ysize)
      return fail(exit_usage, name,
                  "has " + std::to_string(pages) +
                      " pages of different sizes, which one file cannot hold; take one with "
                      "--page N");
  }
  const uint64_t pixel_count =
      uint64_t(vips_image_get_width(loaded.get())) * uint64_t(vips_image_get_height(loaded.get()));
  if (pixel_count > options_.max_pixels)
    return fail(exit_input, name,
                std::to_string(vips_image_get_width(loaded.get())) + " x " +
                    std::to_string(vips_image_get_height(loaded.get())) + " pixels is more than " +
                    "--max-pixels " + std::to_string(options_.max_pixels) + " (" +
                    std::to_string(pixel_count) + " pixels)");
  if (drawn)
    notes.push_back(name + ": rendered at " + number_text(options_.dpi) + " dpi (--dpi)");
  else if (options_.dpi_given)
    notes.push_back(name +
                    ": --dpi not used: only drawn inputs (PDF, SVG) are rendered at a "
                    "resolution");
  if (pages > 1 && options_.page == 0)
    notes.push_back(name + ": all " + std::to_string(pages) + " pages processed");

  prepared_input prepared = prepare_input(loaded.get());
  loaded.reset();
  if (!prepared.error.empty()) return fail(exit_input, name, prepared.error);
  for (auto& note : prepared.notes) notes.push_back(name + ": " + note);

  const std::string profile = embedded_profile(prepared.image.get());
  if (!profile.empty()) {
    if (options_.drop_profile) {
      image_ref copy;
      if (vips_copy(prepared.image.get(), copy.out(), nullptr) != 0)
        return fail(exit_output, shown_output, take_vips_error());
      vips_image_remove(copy.get(), VIPS_META_ICC_NAME);
      prepared.image = std::move(copy);
    } else if (!format_keeps_profile(
                   to_stdout ? save_target : extension + split_save_options(save_target).second,
                   profile)) {
      return fail(exit_output, shown_output,
                  extension + " does not keep the input's embedded ICC profile, so the colours " +
                      "would be read as sRGB; " + formats_keeping(profile) +
                      " keep it, or pass --drop-profile");
    }
  }

  pass_state state;
  state.pass = options_.pass;
  image_ref processed = attach_pass(prepared.image.get(), &state);
  prepared.image.reset();
  if (!processed) return fail(exit_input, name, take_vips_error());

  if (vips_image_hasalpha(processed.get()) && !save_format_of(extension).has_alpha) {
    // Transparent parts print as paper, so they become white rather than black.
    double white[] = {255, 255, 255};
    VipsArrayDouble* background = vips_array_double_new(white, 3);
    image_ref flat;
    const int failed = vips_flatten(processed.get(), flat.out(), "background", background, nullptr);
    vips_area_unref(VIPS_AREA(background));
    if (failed != 0) return fail(exit_output, shown_output, take_vips_error());
    processed = std::move(flat);
    notes.push_back(shown_output + ": the format has no alpha channel; flattened onto white");
  }

  save_outcome saved = save_image(std::move(processed), output_, options_.stream_format, &state,
                                  options_.progress, [this] { return data_warnings(); });
  for (auto& note : saved.notes) notes.push_back(std::move(note));
  if (saved.threads_failed) {
    attempt_result retry = fail(
        exit_output, shown_output,
        "not written: out of memory: libvips could not start its threads (" + saved.error + ")");
    retry.retry = true;
    return retry;
  }
  if (saved.out_of_memory)
    return fail(exit_output, shown_output,
                "not written: out of memory (" + saved.error + "); fewer --threads need less");
  if (saved.code == exit_input)
    return fail(exit_input, name, "the image data is truncated or corrupt (" + saved.error + ")");
  if (saved.code != exit_ok) return fail(saved.code, shown_output, "cannot write: " + saved.error);
  // libvips' notes about the file, each once, on one line.
  std::string libvips_notes;
  for (const auto& note : log_.notes) libvips_notes += (libvips_notes.empty() ? "" : "; ") + note;
  for (const auto& note : take_vips_log().notes)
    if (libvips_notes.find(note) == std::string::npos)
      libvips_notes += (libvips_notes.empty() ? "" : "; ") + note;
  if (!libvips_notes.empty()) notes.push_back(name + ": libvips: " + libvips_notes);
  return attempt_;
}

}  // namespace

}  // namespace colorphrase::tools
