// SPDX-License-Identifier: Apache-2.0
#include "imaging/vips_support.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "imaging/warning_kinds.h"

namespace colorphrase::tools {

// Returns text even when the buffer is empty, so a caller can show the result as it is.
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
    // A part already contained in the line is skipped, even as a piece of a longer message, since
    // libvips often repeats an error as it passes up.
    if (!part.empty() && line.find(part) == std::string::npos) {
      if (!line.empty()) line += "; ";
      line += part;
    }
    start = end + 1;
  }
  return line.empty() ? "unknown libvips error" : line;
}

namespace {

struct logged {
  bool warning;
  std::string text;
};

// Guards log_entries, which libvips' worker threads fill while another thread may be taking them.
std::mutex log_mutex;
std::vector<logged> log_entries;

void keep_message(const gchar*, GLogLevelFlags level, const gchar* message, gpointer) noexcept {
  // Worker threads report too; and memory may be short just then.
  try {
    std::lock_guard<std::mutex> lock(log_mutex);
    // A badly damaged file can log without end: the first 64 messages are kept, later ones dropped
    // until take_vips_log() empties the list.
    if (log_entries.size() < 64)
      log_entries.push_back(
          {(level & G_LOG_LEVEL_WARNING) != 0, message != nullptr ? message : ""});
  } catch (...) {
  }
}

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

// Only the warning and message levels of the "VIPS" domain come here; others keep GLib's usual
// handling.
void capture_vips_warnings() {
  g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                    keep_message, nullptr);
}

vips_log take_vips_log() {
  std::vector<logged> entries;
  {
    std::lock_guard<std::mutex> lock(log_mutex);
    // The swap empties the shared list under the lock, and the sorting below runs without holding
    // up threads that log.
    entries.swap(log_entries);
  }
  vips_log log;
  for (auto& entry : entries) {
    // A message may carry the loader's complaint on a second line.
    std::string text = std::move(entry.text);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // From "error in tile 0 x 16" with a second line, the flag is set and only the second line
    // kept; with no second line the flag is all that remains.
    if (starts_with(text, "error in tile")) {
      log.tile_failed = true;
      const size_t newline = text.find('\n');
      if (newline == std::string::npos) continue;
      text = text.substr(newline + 1);
    }
    if (text.empty() ||
        (starts_with(text, "read gave ") && text.find(" warning") != std::string::npos))
      continue;
    auto& list = !entry.warning              ? log.notes
                 : is_metadata_warning(text) ? log.metadata
                                             : log.warnings;
    // Repeats are looked for within the one list, which keeps the order of first appearance.
    if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
  }
  return log;
}

std::string data_fault(const vips_log& log) {
  std::string reason;
  for (const auto& warning : log.warnings) reason += (reason.empty() ? "" : "; ") + warning;
  // The tile flag speaks only when no warning gives a better reason; metadata warnings and notes
  // never fail the input.
  if (reason.empty() && log.tile_failed) reason = "a tile could not be read";
  return reason;
}

}  // namespace colorphrase::tools
