/*
 * Writes a libvips image to disk so that the destination name receives a result only after the
 * whole write succeeded. The name is first split into path and bracketed save options, then
 * libvips evaluates the image into a temporary file, which is committed or discarded. Because
 * evaluation happens during that write, a source that cannot be read shows up here too; the
 * pass_state flag and the unreadable-tile warning separate that case from a failed output.
 * Progress is drawn on stderr through signals on the image.
 */
#include "image_saving.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "common/atomic_file.h"

namespace colorphrase::tools {

namespace fs = std::filesystem;

// Only a bracket group that closes the name counts as options: "a[1].png" stays whole. A name that
// is nothing but brackets also stays a path, because the opening bracket must not be the first
// character.
std::pair<std::string, std::string> split_save_options(const std::string& output) {
  if (!output.empty() && output.back() == ']') {
    const size_t open = output.rfind('[');
    if (open != std::string::npos && open > 0) return {output.substr(0, open), output.substr(open)};
  }
  return {output, ""};
}

std::string lower_extension(const std::string& path) {
  std::string extension = fs::path(path).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

namespace {

// shown is the last percentage drawn. It starts at -1, so 0% still counts as a change and
// clear_progress can tell that nothing was drawn.
struct progress_bar {
  std::string label;
  int shown = -1;
};

void draw_progress(VipsImage*, VipsProgress* progress, void* data) {
  auto* bar = static_cast<progress_bar*>(data);
  // The clamp keeps filled within 0 to 30; otherwise the padding length width - filled could go
  // negative.
  const int percent = std::clamp(progress->percent, 0, 100);
  if (percent == bar->shown) return;
  bar->shown = percent;
  constexpr int width = 30;
  const int filled = percent * width / 100;
  std::fprintf(stderr, "\r%3d%% [%s%s] %s", percent, std::string(filled, '#').c_str(),
               std::string(width - filled, ' ').c_str(), bar->label.c_str());
  if (progress->eta > 0) std::fprintf(stderr, " (%ds left)", progress->eta);
  // Erases to the end of the line, as the new text may be shorter than the last one, for example
  // once the time left is dropped.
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
  // A failed lookup leaves a message in libvips' error buffer, which would otherwise turn up in a
  // later, unrelated error.
  vips_error_clear();
  return known;
}

int write_image(VipsImage* image, const std::string& output, const pass_state* state, bool progress,
                std::string* error) {
  auto [path, options] = split_save_options(output);
  // Options given by the user replace the default entirely: "a.JPG" gets [Q=92], while
  // "a.jpg[strip]" is passed on without it.
  if (options.empty()) {
    const std::string extension = lower_extension(path);
    // libvips' default quality is meant for the web; a proof should show the colours.
    if (extension == ".jpg" || extension == ".jpeg" || extension == ".jpe" || extension == ".webp")
      options = "[Q=92]";
  }
  atomic_file file(path);
  if (!file.open(error)) return exit_output;

  progress_bar bar{fs::path(path).filename().string()};
  gulong handlers[3] = {0, 0, 0};
  if (progress) {
    vips_image_set_progress(image, TRUE);
    handlers[0] = g_signal_connect(image, "eval", reinterpret_cast<GCallback>(draw_progress), &bar);
    handlers[1] =
        g_signal_connect(image, "posteval", reinterpret_cast<GCallback>(clear_progress), &bar);
  }
  // libvips picks the saver from this temporary name, so the name has to keep the suffix of the
  // output.
  const int failed =
      vips_image_write_to_file(image, (file.temporary().string() + options).c_str(), nullptr);
  // The handlers point at bar on this stack frame and the image may outlive the call, so they are
  // disconnected on success and failure alike, before any return.
  if (progress) {
    for (gulong handler : handlers)
      if (handler != 0) g_signal_handler_disconnect(image, handler);
    vips_image_set_progress(image, FALSE);
    if (bar.shown >= 0) clear_progress(nullptr, nullptr, &bar);
  }
  if (failed != 0) {
    const bool input_failed = state != nullptr && g_atomic_int_get(&state->input_failed);
    *error = take_vips_error();
    if (input_failed) {
      // The saver's complaint about the temporary file is a consequence, not the cause.
      std::string cause;
      size_t start = 0;
      // Splits the message at "; " and keeps the parts that do not concern the temporary file. For
      // "a; b" the parts start at 0 and 3; after the last one start is 6, past the size of 4,
      // which ends the loop.
      while (start <= error->size()) {
        size_t end = error->find("; ", start);
        if (end == std::string::npos) end = error->size();
        const std::string part = error->substr(start, end - start);
        if (part.find(file.temporary().filename().string()) == std::string::npos &&
            part.find("unable to write") == std::string::npos && !part.empty())
          cause += (cause.empty() ? "" : "; ") + part;
        start = end + 2;
      }
      *error = cause;
    }
    file.discard();
    return input_failed ? exit_input : exit_output;
  }
  // The input failed without failing the write: the file would hold blank tiles.
  const bool input_failed = state != nullptr && g_atomic_int_get(&state->input_failed);
  const std::string unreadable = unreadable_tile_warning();
  if (input_failed || !unreadable.empty()) {
    *error = unreadable.empty() ? "a tile could not be read" : unreadable;
    file.discard();
    return exit_input;
  }
  if (!file.commit(error)) return exit_output;
  return exit_ok;
}

}  // namespace colorphrase::tools
