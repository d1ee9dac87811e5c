// SPDX-License-Identifier: Apache-2.0
#include "imaging/apply_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

#include "common/bounded_read.h"
#include "imaging/format_policy.h"
#include "imaging/image_loading.h"
#include "imaging/image_saving.h"
#include "imaging/input_preparation.h"
#include "imaging/profile_keeping.h"
#include "imaging/region_pass.h"
#include "imaging/tiff_fields.h"
#include "imaging/tiff_pages.h"

namespace colorphrase::tools {

namespace fs = std::filesystem;

namespace {

// Runs one image file through the caller's pass, from reading to writing. apply_file repeats the
// job with half the libvips threads while threads cannot be started. A run checks source and
// output and opens the input, then takes one of two routes: the image as a whole is checked,
// prepared, passed and saved, or, where pages differ in size and the format allows it, each page
// is handled alone and added to a TIFF. A step returns nothing to go on or a filled result to
// stop. Steps share their findings through the job's members, so their order matters.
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

// Holds the caller's strings and options by reference, so they have to outlive the job. run() may
// be called again on the same job: bytes_ carries over, because a stream cannot be read a second
// time.
class file_job {
 public:
  file_job(const std::string& input, const std::string& output, const apply_options& options)
      : input_(input), output_(output), options_(options) {}

  attempt_result run();

 private:
  using failure = std::optional<attempt_result>;

  // Everything that fails the input is said with the file's name and what libvips logged.
  attempt_result fail(int code, const std::string& file, const std::string& reason);
  void note(const std::string& file, const std::string& text) {
    attempt_.result.notes.push_back(file + ": " + text);
  }
  // The warnings libvips logged about the data, as one reason, or "".
  std::string data_warnings();
  failure check_source();
  failure check_output();
  failure open_input();
  failure check_size();
  failure prepare();
  failure keep_or_drop_profile();
  failure flatten_for_format();
  attempt_result save();
  attempt_result save_page_by_page();
  failure process_page(int page, uint64_t* pixels, tiff_page_writer& writer);
  void add_libvips_notes();

  const std::string& input_;
  const std::string& output_;
  const apply_options& options_;
  image_source source_;
  std::string bytes_;  // a stream input, read whole
  // Made again by each attempt:
  attempt_result attempt_;
  // Notes and metadata warnings that data_warnings has set aside, kept until add_libvips_notes
  // reports them.
  vips_log log_;
  std::string shown_output_;  // the output as messages name it
  std::string save_target_;   // what libvips picks the saver by, with save options
  std::string extension_;     // of the output, lower case
  std::string loader_;
  std::vector<std::pair<std::string, std::string>> settings_;
  tiff_fields tiff_;
  int pages_ = 1;
  bool drawn_ = false;
  bool page_by_page_ = false;  // pages of different sizes, to a format that holds them
  image_ref image_;            // loaded, then prepared, then run through the pass
  // Handed as a raw pointer to attach_pass and save_image, so the job owns it across both calls.
  std::unique_ptr<pass_state> state_;
};

// Starts from a copy of attempt_, so the notes gathered so far go out with the failure. A logged
// warning is added only when the message does not already contain it, as when the reason was
// itself made from that warning.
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

// Taking the log would lose its notes and metadata warnings, so they are moved to log_ first;
// data_fault then judges the log for a reason to refuse the data.
std::string file_job::data_warnings() {
  vips_log log = take_vips_log();
  for (auto& text : log.notes) log_.notes.push_back(std::move(text));
  for (auto& text : log.metadata) log_.metadata.push_back(std::move(text));
  return data_fault(log);
}

}  // namespace

apply_result apply_file(const std::string& input, const std::string& output,
                        const apply_options& options) {
  // The result is thrown away on purpose: what libvips logged before this call must not be
  // reported against this file.
  take_vips_log();
  try {
    file_job job(input, output, options);
    std::vector<std::string> notes;
    // Ends because the thread count halves each time: from 8 the attempts use 8, 4, 2 and 1, and
    // at 1 the failure is returned even if it asks for a retry.
    while (true) {
      attempt_result attempt = job.run();
      const int threads = vips_concurrency_get();
      if (!attempt.retry || threads <= 1) {
        // Only the last attempt's own notes are kept, after the notes about retries; earlier
        // attempts would have said the same things again.
        notes.insert(notes.end(), attempt.result.notes.begin(), attempt.result.notes.end());
        attempt.result.notes = std::move(notes);
        return attempt.result;
      }
      // The setting belongs to libvips as a whole and is not put back here, so later files start
      // from the lower count.
      vips_concurrency_set(threads / 2);
      notes.push_back(input + ": libvips could not start " + std::to_string(threads) +
                      " threads; done again with " + std::to_string(threads / 2));
    }
  } catch (const std::bad_alloc&) {
    // Starts from an empty result, so notes gathered before memory ran out are not in it.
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
        // Built by hand because read_bounded's message goes out as it is, without the name that
        // fail() would put before it.
        attempt_result failed;
        failed.result.code = exit_input;
        failed.result.error = error;
        return failed;
      }
      if (bytes->empty())
        return fail(exit_input, input_ == "-" ? "standard input" : input_, "no data");
      // Empty data was refused above, so once this is set bytes_ is not empty and a later attempt
      // skips the reading.
      bytes_ = std::move(*bytes);
    }
    source_.name = input_ == "-" ? "standard input" : input_;
    // Points at the member, so bytes_ must stay unchanged while images are open on it. A non-null
    // pointer is also how check_output knows the input has no path.
    source_.bytes = &bytes_;
    return std::nullopt;
  }
  source_.name = input_;
  source_.path = input_;
  struct stat info {};
  // Existence, type and permission are tested in turn so that each gets its own message. stat
  // follows symbolic links, so a link to a regular file is accepted.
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

std::optional<attempt_result> file_job::check_output() {
  const bool to_stdout = output_ == "-";
  // Set before any check, since the failures below name the output by it.
  shown_output_ = to_stdout ? "standard output" : output_;
  if (to_stdout) {
    if (options_.stream_format.empty())
      return fail(exit_usage, shown_output_,
                  "writing to standard output needs --format (png, jpg, tif, webp, ppm)");
    if (::isatty(STDOUT_FILENO))
      return fail(exit_usage, shown_output_, "is a terminal; name an OUTPUT file or redirect it");
  }
  save_target_ = save_suffix(output_, options_.stream_format);
  // Save options may follow the name in brackets; they are split off so that the extension and the
  // file comparison see only the path.
  const std::string output_path = split_save_options(save_target_).first;
  extension_ = lower_extension(output_path);
  if (!can_save(save_target_)) {
    const std::string format = to_stdout ? options_.stream_format : extension_;
    return fail(exit_usage, shown_output_,
                (format.empty() ? std::string("has no suffix to name its format")
                                : "unknown output format \"" + format + "\"") +
                    " (use .png, .jpg, .tif, .webp or .ppm)");
  }
  std::error_code ec;
  // equivalent compares the files themselves, so another spelling of the path or a link to the
  // input is caught as well. It needs both files to exist, hence the exists test before it.
  if (!to_stdout && source_.bytes == nullptr && fs::exists(output_path, ec) &&
      fs::equivalent(input_, output_path, ec) && !options_.in_place)
    return fail(exit_usage, output_, "is the input file; pass --in-place to replace it");
  return std::nullopt;
}

std::optional<attempt_result> file_job::open_input() {
  const std::string& name = source_.name;
  loader_ = find_loader(source_);
  if (loader_.empty())
    return fail(exit_input, name, "not an image format libvips reads, or the file is corrupt");

  // Assigned afresh, so the dpi and page entries added below do not pile up when the job runs
  // again.
  settings_ = strict_load_settings();
  // A loader that takes a dpi setting draws its input at a chosen resolution. The setting goes
  // into settings_ so that each later opening of the file uses the same one.
  drawn_ = loader_has(loader_, "dpi");
  if (drawn_) settings_.emplace_back("dpi", number_text(options_.dpi));
  std::string error;
  std::vector<std::string> dropped;  // metadata over the bounds
  // This opening supplies the page count, and it is also the image used when the file has one page
  // or page 1 was asked for.
  image_ = open_image(source_, loader_, settings_, &error, &dropped);
  if (!image_) return fail(exit_input, name, "cannot read: " + error);
  for (const auto& text : dropped) note(name, text);

  pages_ = vips_image_get_n_pages(image_.get());
  // Page 0 stands for all pages, so it passes this test; otherwise pages count from 1.
  if (options_.page > pages_)
    return fail(exit_usage, name,
                "has " + std::to_string(pages_) + (pages_ == 1 ? " page" : " pages") +
                    "; there is no page " + std::to_string(options_.page));
  // Only a later page, or all pages of a file with several, needs a second opening.
  if (options_.page > 1 || (options_.page == 0 && pages_ > 1)) {
    if (options_.page == 0 && !save_format_of(extension_).holds_pages)
      return fail(exit_usage, name,
                  rule_text(input_case::pages_to_single_page,
                            std::to_string(pages_) + " pages and " + extension_ + " holds one"));
    if (options_.page > 0) {
      // libvips counts pages from 0: page 3 is opened as "2". Dropped metadata was already noted
      // at the first opening, so it is not asked for again.
      settings_.emplace_back("page", std::to_string(options_.page - 1));
      image_ = open_image(source_, loader_, settings_, &error);
    } else {
      paged_image opened = open_all_pages(source_, loader_, settings_, &error);
      // Pages of different sizes are written one by one only to a named file, in a format that
      // allows them, and without save options: the page writer is given just the input's
      // compression and predictor. In other cases they are refused.
      page_by_page_ = opened.pages_differ && output_ != "-" &&
                      save_format_of(extension_).pages_of_any_size &&
                      split_save_options(output_).second.empty();
      if (opened.pages_differ && !page_by_page_)
        return fail(exit_usage, name, rule_text(input_case::pages_differ, std::to_string(pages_)));
      image_ = std::move(opened.image);
    }
    // Serves both branches above, each of which leaves image_ empty and `error` filled on failure.
    if (!image_) return fail(exit_input, name, "cannot read: " + error);
  }
  // The loader by its class name: VipsForeignLoadTiffFile, VipsForeignLoadTiffBuffer.
  if (loader_.find("LoadTiff") != std::string::npos) tiff_ = read_tiff_fields(source_);
  // process_page opens each page itself, so what was opened here is let go.
  if (page_by_page_) image_.reset();
  return std::nullopt;
}

std::optional<attempt_result> file_job::check_size() {
  const std::string& name = source_.name;
  // 64 bits are needed for the product: 70000 x 70000 is 4.9 billion, more than 32 bits hold.
  const uint64_t width = vips_image_get_width(image_.get());
  const uint64_t height = vips_image_get_height(image_.get());
  if (width * height > options_.max_pixels)
    return fail(exit_input, name,
                std::to_string(width) + " x " + std::to_string(height) + " pixels is more than " +
                    "--max-pixels " + std::to_string(options_.max_pixels) + " (" +
                    std::to_string(width * height) + " pixels)");
  if (drawn_)
    note(name, "rendered at " + number_text(options_.dpi) + " dpi (--dpi)");
  else if (options_.dpi_given)
    note(name, "--dpi not used: only drawn inputs (PDF, SVG) are rendered at a resolution");
  if (pages_ > 1 && options_.page == 0)
    note(name, rule_text(input_case::pages_kept, std::to_string(pages_)));
  return std::nullopt;
}

std::optional<attempt_result> file_job::prepare() {
  const std::string& name = source_.name;
  prepared_input prepared = prepare_input(image_.get());
  image_.reset();
  if (!prepared.error.empty()) return fail(exit_input, name, prepared.error);
  for (const auto& text : prepared.notes) note(name, text);
  image_ = std::move(prepared.image);
  // Applied to the prepared image, which has replaced the loaded one by now, and noted only once
  // it has worked.
  if (tiff_.resolution_without_unit) {
    std::string text;
    if (!resolution_in_inches(&image_, &text)) return fail(exit_input, name, text);
    note(name, text);
  }
  return std::nullopt;
}

std::optional<attempt_result> file_job::keep_or_drop_profile() {
  const std::string profile = embedded_profile(image_.get());
  if (profile.empty()) return std::nullopt;
  if (options_.drop_profile) {
    // libvips images can be shared, so metadata is removed from a copy and not from the image
    // other holders may see.
    image_ref copy;
    if (vips_copy(image_.get(), copy.out(), nullptr) != 0)
      return fail(exit_output, shown_output_, take_vips_error());
    vips_image_remove(copy.get(), VIPS_META_ICC_NAME);
    image_ = std::move(copy);
    return std::nullopt;
  }
  const std::string options = split_save_options(save_target_).second;
  // Asks about the format together with its save options, since options can cost the profile too.
  // Standard output has no usable name of its own, so there save_target_ stands for the format.
  if (format_keeps_profile(output_ == "-" ? save_target_ : extension_ + options, profile))
    return std::nullopt;
  // The format may keep it where its save options do not: then the options are the cause.
  if (!options.empty() && format_keeps_profile(extension_, profile))
    return fail(exit_output, shown_output_,
                rule_text(input_case::profile_dropped_by_options, options) +
                    "; leave them out, or pass --drop-profile");
  // Names other formats that would hold this profile; when there are none, the message offers only
  // --drop-profile.
  const std::string keeping = formats_keeping(profile, extension_);
  return fail(exit_output, shown_output_,
              rule_text(input_case::profile_not_kept, extension_) + "; " +
                  (keeping.empty() ? std::string("pass --drop-profile to write without it")
                                   : keeping + " keep it, or pass --drop-profile"));
}

std::optional<attempt_result> file_job::flatten_for_format() {
  // Runs after the pass has been attached, so the white is laid under processed colours and is not
  // itself changed by the pass.
  if (!vips_image_hasalpha(image_.get()) || save_format_of(extension_).has_alpha)
    return std::nullopt;
  // Transparent parts print as paper, so they become white rather than black.
  double white[] = {255, 255, 255};
  VipsArrayDouble* background = vips_array_double_new(white, 3);
  image_ref flat;
  const int failed = vips_flatten(image_.get(), flat.out(), "background", background, nullptr);
  // Released before the result is looked at, so the failing path does not leak the array.
  vips_area_unref(VIPS_AREA(background));
  if (failed != 0) return fail(exit_output, shown_output_, take_vips_error());
  image_ = std::move(flat);
  note(shown_output_, rule_text(input_case::alpha_flattened));
  return std::nullopt;
}

attempt_result file_job::save() {
  // A TIFF keeps the input TIFF's compression unless save options say otherwise.
  std::string output = output_;
  // A copy, like `output` above, because the compression may be appended to one of them while the
  // caller's options must stay as given.
  std::string stream_format = options_.stream_format;
  if (!tiff_.compression.empty() && save_format_of(extension_).keeps_compression &&
      split_save_options(save_target_).second.empty())
    (output_ == "-" ? stream_format : output) += "[" + tiff_.compression + "]";
  // image_ is given away here, so nothing below may use it, and a retry opens the input anew. The
  // callback lets save_image ask for libvips' complaints about the data while it still has the
  // outcome in hand.
  save_outcome saved = save_image(std::move(image_), output, stream_format, state_.get(),
                                  options_.progress, [this] { return data_warnings(); });
  // Has to come before the failure checks: fail() copies attempt_, and the saver's notes should go
  // out with an error too.
  for (auto& text : saved.notes) attempt_.result.notes.push_back(std::move(text));
  // Tested before plain lack of memory because fewer threads may cure it. The message is seen only
  // when apply_file gives up at one thread.
  if (saved.threads_failed) {
    attempt_result retry = fail(
        exit_output, shown_output_,
        "not written: out of memory: libvips could not start its threads (" + saved.error + ")");
    retry.retry = true;
    return retry;
  }
  if (saved.out_of_memory)
    return fail(exit_output, shown_output_,
                "not written: out of memory (" + saved.error + "); fewer --threads need less");
  // This code means the input's data was at fault and not the writing, so the message names the
  // source.
  if (saved.code == exit_input)
    return fail(exit_input, source_.name, rule_text(input_case::data_warning, saved.error));
  if (saved.code != exit_ok) return fail(saved.code, shown_output_, "cannot write: " + saved.error);
  add_libvips_notes();
  return attempt_;
}

// One page of a file whose pages differ in size: read, prepared and run through the pass on
// its own, held in memory, and written. `pixels` counts the pages' pixels so far.
std::optional<attempt_result> file_job::process_page(int page, uint64_t* pixels,
                                                     tiff_page_writer& writer) {
  const std::string& name = source_.name;
  // A copy for this page alone; adding to settings_ would leave one page entry behind for each
  // page read.
  std::vector<std::pair<std::string, std::string>> settings = settings_;
  settings.emplace_back("page", std::to_string(page));
  std::string error;
  image_ = open_image(source_, loader_, settings, &error);
  if (!image_) return fail(exit_input, name, "cannot read: " + error);
  *pixels += uint64_t(image_.get()->Xsize) * uint64_t(image_.get()->Ysize);
  // The limit is on the sum over pages, tested before this page is processed: with a limit of 100
  // million, pages of 60 and 50 million stop at the second.
  if (*pixels > options_.max_pixels)
    return fail(
        exit_input, name,
        "its pages hold more than --max-pixels " + std::to_string(options_.max_pixels) + " pixels");
  // The per-page part of run(): source and output are already checked, and the running total above
  // takes the place of check_size.
  for (auto step : {&file_job::prepare, &file_job::keep_or_drop_profile})
    if (failure failed = (this->*step)()) return *failed;
  // A fresh state for each page, so that one page's input_failed flag or progress does not carry
  // into the next.
  state_ = std::make_unique<pass_state>();
  state_->pass = options_.pass;
  image_ref memory;
  // Copying to memory makes libvips compute the page now, so damage in its data shows before
  // anything of the page is written.
  if (image_ref processed = attach_pass(image_.get(), state_.get()))
    memory = image_ref(vips_image_copy_memory(processed.get()));
  image_.reset();
  std::string fault = data_warnings();
  // The flag is tested besides the copy, because a read error noted inside the pass need not leave
  // the copy empty. A logged warning, when there is one, is preferred to libvips' error text.
  if (fault.empty() && (!memory || g_atomic_int_get(&state_->input_failed)))
    fault = take_vips_error();
  if (!fault.empty()) return fail(exit_input, name, rule_text(input_case::data_warning, fault));
  if (!writer.add_page(memory.get(), &error))
    return fail(exit_output, shown_output_, "cannot write: " + error);
  return std::nullopt;
}

attempt_result file_job::save_page_by_page() {
  // The output takes effect at commit, which is reached only after all pages and the writer's end
  // have succeeded; each earlier return leaves it uncalled.
  atomic_file file(output_);
  std::string error;
  if (!file.open(&error)) return fail(exit_output, shown_output_, error);
  for (const auto& text : file.notes()) attempt_.result.notes.push_back(text);
  tiff_page_writer writer(file, tiff_.compression_code, tiff_.predictor_code);
  if (!writer.open(&error)) return fail(exit_output, shown_output_, "cannot write: " + error);
  uint64_t pixels = 0;
  for (int page = 0; page < pages_; ++page)
    if (failure failed = process_page(page, &pixels, writer)) return *failed;
  // The order matters: finish completes the TIFF, and a failure there skips the commit.
  if (!writer.finish(&error) || !file.commit(&error))
    return fail(exit_output, shown_output_, "cannot write: " + error);
  // Each page said the same of itself; once is enough.
  auto& notes = attempt_.result.notes;
  // Keeps the first of equal notes. The inner loop runs from the end downwards, so erasing does
  // not shift entries still to be compared: for A, B, A it removes the last and keeps A, B.
  for (size_t i = 0; i < notes.size(); ++i)
    for (size_t j = notes.size(); j-- > i + 1;)
      if (notes[j] == notes[i]) notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(j));
  note(source_.name, rule_text(input_case::pages_differ_kept, std::to_string(pages_)));
  add_libvips_notes();
  return attempt_;
}

// libvips' notes about the file, each once, on one line; and its warnings about metadata.
void file_job::add_libvips_notes() {
  // What was logged since the last data_warnings call joins what that function set aside, so both
  // are reported together.
  vips_log last = take_vips_log();
  for (auto& text : last.notes) log_.notes.push_back(std::move(text));
  for (auto& text : last.metadata) log_.metadata.push_back(std::move(text));
  const auto joined = [](const std::vector<std::string>& texts) {
    std::string line;
    // A text is skipped when the line already contains it, so one that is part of a longer,
    // earlier text is dropped as well.
    for (const auto& text : texts)
      if (line.find(text) == std::string::npos) line += (line.empty() ? "" : "; ") + text;
    return line;
  };
  if (!log_.notes.empty()) note(source_.name, "libvips: " + joined(log_.notes));
  if (!log_.metadata.empty())
    note(source_.name, rule_text(input_case::metadata_warning, joined(log_.metadata)));
}

// Takes the steps in order and returns the first failure. check_output needs to know from
// check_source whether the input is a stream, open_input needs the extension found by
// check_output, and the remaining steps need the opened image.
attempt_result file_job::run() {
  // Clears what the previous attempt gathered, so its notes and TIFF fields do not show up twice;
  // source_ and bytes_ are left for check_source.
  attempt_ = attempt_result();
  log_ = vips_log();
  tiff_ = tiff_fields();
  state_ = std::make_unique<pass_state>();
  state_->pass = options_.pass;
  for (auto step : {&file_job::check_source, &file_job::check_output, &file_job::open_input,
                    &file_job::check_size, &file_job::prepare, &file_job::keep_or_drop_profile}) {
    if (failure failed = (this->*step)()) return *failed;
    // Has to leave before check_size: on this route open_input has already let image_ go.
    if (page_by_page_ && step == &file_job::open_input) return save_page_by_page();
  }
  image_ = attach_pass(image_.get(), state_.get());
  if (!image_) return fail(exit_input, source_.name, take_vips_error());
  if (failure failed = flatten_for_format()) return *failed;
  return save();
}

}  // namespace

}  // namespace colorphrase::tools
