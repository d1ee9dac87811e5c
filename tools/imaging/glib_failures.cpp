// SPDX-License-Identifier: Apache-2.0
#include "imaging/glib_failures.h"

#include <glib.h>
#include <unistd.h>

#include <cstring>

#include "common/atomic_file.h"
#include "common/exit_codes.h"

namespace colorphrase::tools {

namespace {

// Ends the process with one line on stderr when GLib reports a fatal error. Plain messages arrive
// through on_fatal and structured ones through on_structured; both pass the text to end_with,
// which does not return. They share program_name, which keeps the caller's pointer, not a copy.
const char* program_name = "colorphrase";

void write_text(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    // write may take only part of the text: if 60 of 100 bytes go out, the next round sends the
    // other 40.
    const ssize_t n = ::write(STDERR_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

// Memory is short: nothing here allocates.
[[noreturn]] void end_with(const char* message) {
  write_text(program_name);
  write_text(std::strstr(message, "failed to allocate") != nullptr
                 ? ": error: out of memory (GLib: "
                 : ": error: stopped by a fatal error in GLib or libvips (");
  write_text(message);
  write_text(")\n");
  // Must come before _exit, which runs no destructors or atexit handlers.
  remove_temporaries_now();
  ::_exit(exit_output);
}

void on_fatal(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
  end_with(message != nullptr ? message : "no message");
}

GLogWriterOutput on_structured(GLogLevelFlags level, const GLogField* fields, gsize count,
                               gpointer data) {
  if ((level & G_LOG_LEVEL_ERROR) != 0)
    for (gsize i = 0; i < count; ++i)
      if (std::strcmp(fields[i].key, "MESSAGE") == 0 && fields[i].length < 0)
        end_with(static_cast<const char*>(fields[i].value));
  return g_log_writer_default(level, fields, count, data);
}

}  // namespace

void end_cleanly_on_glib_failure(const char* program) {
  program_name = program;
  // GLib picks a handler only when its mask covers every bit of the message's level, hence the two
  // flags.
  const auto fatal =
      static_cast<GLogLevelFlags>(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
  for (const char* domain : {"GLib", "GLib-GObject", "GLib-GIO", "VIPS"})
    g_log_set_handler(domain, fatal, on_fatal, nullptr);
  // Messages logged in the structured form reach the writer instead of the handlers.
  g_log_set_writer_func(on_structured, nullptr, nullptr);
}

}  // namespace colorphrase::tools
