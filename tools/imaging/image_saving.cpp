// SPDX-License-Identifier: Apache-2.0
#include "imaging/image_saving.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/atomic_file.h"
#include "common/terminal_text.h"
#include "imaging/vips_support.h"

namespace colorphrase::tools {

namespace fs = std::filesystem;

std::pair<std::string, std::string> split_save_options(const std::string& output) {
  if (!output.empty() && output.back() == ']') {
    const size_t open = output.rfind('[');
    if (open != std::string::npos && open > 0) return {output.substr(0, open), output.substr(open)};
  }
  return {output, ""};
}

std::string lower_extension(const std::string& path) {
  std::string extension = name_suffix(path);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

namespace {

struct progress_bar {
  std::string label;
  int shown = -1;
};

void draw_progress(VipsImage*, VipsProgress* progress, void* data) {
  auto* bar = static_cast<progress_bar*>(data);
  const int percent = std::clamp(progress->percent, 0, 100);
  if (percent == bar->shown) return;
  bar->shown = percent;
  constexpr int width = 30;
  const int filled = percent * width / 100;
  // Called by libvips from C: nothing here allocates, so nothing can throw.
  char cells[width + 1];
  std::memset(cells, '#', static_cast<size_t>(filled));
  std::memset(cells + filled, ' ', static_cast<size_t>(width - filled));
  cells[width] = '\0';
  std::fprintf(stderr, "\r%3d%% [%s] %s", percent, cells, bar->label.c_str());
  if (progress->eta > 0) std::fprintf(stderr, " (%ds left)", progress->eta);
  std::fprintf(stderr, "\033[K");
  std::fflush(stderr);
}

void clear_progress(VipsImage*, VipsProgress*, void* data) {
  auto* bar = static_cast<progress_bar*>(data);
  if (bar->shown >= 0) std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
}

}  // namespace

bool can_save(const std::string& output) {
  const auto [path, options] = split_save_options(output);
  const bool known = vips_foreign_find_save(path.c_str()) != nullptr;
  vips_error_clear();
  return known;
}

namespace {

// libvips' default quality is meant for the web; a proof should show the colours.
std::string default_save_options(const std::string& extension) {
  if (save_format_of(extension).lossy) return "[Q=92]";
  return "";
}

// Sorts a failed write by its cause.
void classify_failure(const std::string& error, const pass_state* state, save_outcome* outcome) {
  outcome->threads_failed = error.find("Error creating thread") != std::string::npos ||
                            error.find("unable to create thread") != std::string::npos;
  outcome->out_of_memory = error.find("out of memory") != std::string::npos ||
                           error.find("Cannot allocate memory") != std::string::npos ||
                           error.find("insufficient memory") != std::string::npos ||  // libpng
                           (state != nullptr && g_atomic_int_get(&state->out_of_memory));
  outcome->input_failed = !outcome->threads_failed && !outcome->out_of_memory && state != nullptr &&
                          g_atomic_int_get(&state->input_failed);
}

// The parts of a libvips error stack that are not the saver's complaint about its file: when
// the input failed, those are consequences, not the cause.
std::string without_saver_complaints(const std::string& error, const std::string& file_name) {
  std::string cause;
  size_t start = 0;
  while (start <= error.size()) {
    size_t end = error.find("; ", start);
    if (end == std::string::npos) end = error.size();
    const std::string part = error.substr(start, end - start);
    if (!part.empty() && part.find(file_name) == std::string::npos &&
        part.find("unable to write") == std::string::npos)
      cause += (cause.empty() ? "" : "; ") + part;
    start = end + 2;
  }
  return cause;
}

// The system's reason a write to the file failed, when libvips' messages hold one: each of its
// layers adds its own line ("write error", the saver's complaint, "unix error: ..."), and only
// the reason tells the user what to do. Empty when the storage is not the cause. Only reasons
// that no read gives are taken: a missing or forbidden file named in save options (a profile,
// say) keeps libvips' message, which names that file.
std::string storage_cause(const std::string& error) {
  std::string cause;
  size_t first = std::string::npos;
  for (const int code : {ENOSPC, EDQUOT, EFBIG, EROFS}) {
    const std::string text = std::strerror(code);
    const size_t at = error.find(text);
    if (at < first) {
      first = at;
      cause = text;
    }
  }
  return cause;
}

// The loader's warnings beside the error they led to, each once.
void add_reason(const std::string& reason, std::string* error) {
  if (reason.empty() || error->find(reason) != std::string::npos) return;
  *error = error->empty() ? reason : *error + "; " + reason;
}

bool write_all(int fd, const void* data, size_t size, std::string* error) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      *error = std::strerror(errno);
      return false;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// The image written by libvips to `target` (a file name with save options, or for a buffer
// ".png[options]"), with the progress bar when asked. 0 on success.
int run_save(VipsImage* image, const std::string& target, bool to_buffer, const std::string& label,
             bool progress, void** buffer, size_t* buffer_size) {
  progress_bar bar{terminal_safe(label)};
  gulong handlers[2] = {0, 0};
  if (progress) {
    vips_image_set_progress(image, TRUE);
    handlers[0] = g_signal_connect(image, "eval", reinterpret_cast<GCallback>(draw_progress), &bar);
    handlers[1] =
        g_signal_connect(image, "posteval", reinterpret_cast<GCallback>(clear_progress), &bar);
  }
  const int failed =
      to_buffer ? vips_image_write_to_buffer(image, target.c_str(), buffer, buffer_size, nullptr)
                : vips_image_write_to_file(image, target.c_str(), nullptr);
  if (progress) {
    for (gulong handler : handlers)
      if (handler != 0) g_signal_handler_disconnect(image, handler);
    vips_image_set_progress(image, FALSE);
    if (bar.shown >= 0) clear_progress(nullptr, nullptr, &bar);
  }
  return failed;
}

}  // namespace

std::string save_suffix(const std::string& output, const std::string& stream_format) {
  if (output == "-") {
    const auto [format, options] = split_save_options(stream_format);
    return (format.empty() || format[0] == '.' ? format : "." + format) + options;
  }
  return output;
}

save_outcome save_image(image_ref image, const std::string& output,
                        const std::string& stream_format, const pass_state* state, bool progress,
                        const std::function<std::string()>& check_input) {
  save_outcome outcome;
  const bool to_stdout = output == "-";
  auto [path, options] =
      split_save_options(to_stdout ? save_suffix(output, stream_format) : output);
  if (options.empty()) options = default_save_options(lower_extension(path));

  auto input_check = [&]() {
    // The loader reports some faults only when it is closed, so it is closed first.
    image.reset();
    std::string reason = check_input ? check_input() : "";
    // The input failed without failing the write: the file would hold blank tiles.
    if (reason.empty() && state != nullptr && g_atomic_int_get(&state->input_failed))
      reason = "a tile could not be read";
    if (!reason.empty()) {
      outcome.code = exit_input;
      outcome.input_failed = true;
      outcome.error = reason;
    }
    return reason.empty();
  };

  if (to_stdout) {
    // Held until the whole image is known good: a failed input writes nothing.
    void* buffer = nullptr;
    size_t size = 0;
    if (run_save(image.get(), path + options, true, "standard output", progress, &buffer, &size) !=
        0) {
      const std::string error = take_vips_error();
      classify_failure(error, state, &outcome);
      outcome.code = outcome.input_failed ? exit_input : exit_output;
      outcome.error = outcome.input_failed ? without_saver_complaints(error, path) : error;
      image.reset();
      if (outcome.input_failed && check_input) add_reason(check_input(), &outcome.error);
      return outcome;
    }
    std::unique_ptr<void, decltype(&g_free)> held(buffer, g_free);
    if (!input_check()) return outcome;
    std::string error;
    if (!write_all(STDOUT_FILENO, buffer, size, &error)) {
      outcome.code = exit_output;
      outcome.error = error;
    }
    return outcome;
  }

  atomic_file file(path);
  if (!file.open(&outcome.error)) {
    outcome.code = exit_output;
    return outcome;
  }
  outcome.notes = file.notes();
  if (run_save(image.get(), file.temporary().string() + options, false,
               fs::path(path).filename().string(), progress, nullptr, nullptr) != 0) {
    const std::string error = file.name_target_in(take_vips_error());
    classify_failure(error, state, &outcome);
    outcome.code = outcome.input_failed ? exit_input : exit_output;
    outcome.error =
        outcome.input_failed ? without_saver_complaints(error, fs::path(path).filename()) : error;
    const std::string cause = storage_cause(error);
    const bool storage_failed = !cause.empty() && !outcome.input_failed && !outcome.out_of_memory &&
                                !outcome.threads_failed;
    if (storage_failed) outcome.error = file.failure_text(cause);
    file.discard();
    image.reset();
    // What the saver logged as it gave up ("not enough data") follows from that cause.
    if (storage_failed) take_vips_log();
    if (outcome.input_failed && check_input) add_reason(check_input(), &outcome.error);
    return outcome;
  }
  if (!input_check()) {
    file.discard();
    return outcome;
  }
  if (!file.commit(&outcome.error)) outcome.code = exit_output;
  return outcome;
}

int write_image(VipsImage* image, const std::string& output, const pass_state* state, bool progress,
                std::string* error) {
  g_object_ref(image);
  const save_outcome outcome = save_image(image_ref(image), output, "", state, progress, nullptr);
  if (outcome.code != exit_ok) *error = outcome.error;
  return outcome.code;
}

}  // namespace colorphrase::tools
