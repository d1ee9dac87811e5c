/*
 * Gathers what libvips reports through two separate channels and turns it into text a command can
 * show. Errors come from the library's own buffer, which is emptied as it is read. Warnings arrive
 * through a GLib log handler, possibly on worker threads, and wait in a list guarded by a mutex.
 * capture_vips_warnings must run before the work whose warnings are wanted;
 * unreadable_tile_warning only looks at the list, so it has to be asked before take_vips_warnings
 * empties it.
 */
#include "vips_support.h"

#include <mutex>

namespace colorphrase::tools {

std::string take_vips_error() {
  std::string text = vips_error_buffer();
  vips_error_clear();
  // libvips stacks one message per line, the innermost first; keep them all on one line.
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    while (!part.empty() && (part.back() == ' ' || part.back() == '\r')) part.pop_back();
    // A message already contained in the joined line is skipped, so repeats appear once.
    if (!part.empty() && line.find(part) == std::string::npos) {
      if (!line.empty()) line += "; ";
      line += part;
    }
    start = end + 1;
  }
  return line.empty() ? "unknown libvips error" : line;
}

namespace {

std::mutex warnings_mutex;
std::vector<std::string> warnings;

void keep_warning(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
  // Worker threads report too.
  std::lock_guard<std::mutex> lock(warnings_mutex);
  // Once 20 messages are held, further ones are dropped until the list is taken.
  if (warnings.size() < 20) warnings.emplace_back(message != nullptr ? message : "");
}

}  // namespace

void capture_vips_warnings() {
  g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                    keep_warning, nullptr);
}

std::vector<std::string> take_vips_warnings() {
  std::lock_guard<std::mutex> lock(warnings_mutex);
  std::vector<std::string> taken;
  // Swapping with an empty vector hands over the list and clears it under the same lock.
  taken.swap(warnings);
  return taken;
}

std::string unreadable_tile_warning() {
  std::lock_guard<std::mutex> lock(warnings_mutex);
  bool tile_failed = false;
  std::string cause;
  for (const auto& warning : warnings) {
    // A match at position 0 is a prefix test. The first warning without that prefix is kept as the
    // cause, whether it came before or after the tile message.
    if (warning.rfind("error in tile", 0) == 0)
      tile_failed = true;
    else if (cause.empty())
      cause = warning;
  }
  if (!tile_failed) return "";
  return cause.empty() ? "a tile could not be read" : cause;
}

}  // namespace colorphrase::tools
