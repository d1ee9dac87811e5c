// SPDX-License-Identifier: Apache-2.0
// Writing a file so that readers see either the old file or the complete new one, never a part.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace colorphrase::tools {

// A temporary file beside the target, named ".<name>.tmp-<pid>-<random><suffix>" so that
// programs that choose a format by suffix (libvips) treat it like the target; <name> is cut so
// that the whole fits the directory's name limit whenever the target's own name does. commit()
// flushes it to disk and renames it over the target; otherwise the destructor removes it, and so
// does any terminating signal once remove_temporaries_on_signal() is installed. What no handler
// can catch (SIGKILL, a power cut) leaves the temporary behind: open() removes such a leftover
// of the same target when the process named in it is gone and it has not changed for a while.
class atomic_file {
 public:
  explicit atomic_file(std::filesystem::path target);
  ~atomic_file();
  atomic_file(const atomic_file&) = delete;
  atomic_file& operator=(const atomic_file&) = delete;

  // Creates the temporary file. On failure returns false with a reason such as
  // "cannot create a file in /x: Permission denied".
  bool open(std::string* error);

  bool is_open() const { return fd_ >= 0; }
  int descriptor() const { return fd_; }
  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& temporary() const { return temporary_; }

  // What open() did besides: "removed .out.tmp-123-x1Y2z3.png, left by an earlier run that
  // was stopped".
  const std::vector<std::string>& notes() const { return notes_; }

  // Appends bytes through the descriptor.
  bool write(std::string_view data, std::string* error);

  // fsync, the target's permissions (or the umask's default for a new file), rename over the
  // target, fsync of the directory. After a failure the temporary file is gone.
  bool commit(std::string* error);

  // Removes the temporary file; the target is left as it was.
  void discard() noexcept;

  // `reason` for a write that failed, followed by " (the file there is kept as it was)" when the
  // target exists: a write that fails never reaches it.
  std::string failure_text(const std::string& reason) const;

  // `text` with every mention of the temporary file's path or name replaced by the target's, so
  // that a message from a library that wrote the temporary names the file the user asked for.
  std::string name_target_in(std::string text) const;

 private:
  void remove_stale_temporaries(const std::string& prefix, const std::string& suffix);

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  int slot_ = -1;  // place in the signal-time cleanup table
  std::vector<std::string> notes_;
};

// The suffix libvips goes by: from the last '.' of the file name, even when that is its first
// character (".png" is a PNG file with no name before the suffix). Empty when there is no '.'.
std::string name_suffix(const std::filesystem::path& path);

// Installs handlers that remove every open temporary file and then end the process with the
// signal's default action, for every signal whose default action ends the process and whose
// disposition is still the default (an ignored SIGHUP under nohup, or a sanitizer's SIGSEGV
// handler, is left alone). SIGXFSZ is ignored instead, so that a file size limit makes the
// write fail with "File too large" and is reported like any other write error. Idempotent.
void remove_temporaries_on_signal();

// Removes every open temporary file at once, allocating nothing: for a process about to end
// without unwinding (a failed allocation deep in a library).
void remove_temporaries_now() noexcept;

}  // namespace colorphrase::tools
