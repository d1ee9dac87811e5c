// Writing a file so that readers see either the old file or the complete new one, never a part.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace colorphrase::tools {

// A temporary file beside the target, named ".<name>.<random><extension>" so that programs that
// choose a format by extension (libvips) treat it like the target. commit() flushes it to disk
// and renames it over the target; otherwise the destructor removes it, and so does a SIGINT,
// SIGTERM or SIGHUP once remove_temporaries_on_signal() is installed.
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

  // Appends bytes through the descriptor.
  bool write(std::string_view data, std::string* error);

  // fsync, the target's permissions (or the umask's default for a new file), rename over the
  // target, fsync of the directory. After a failure the temporary file is gone.
  bool commit(std::string* error);

  // Removes the temporary file; the target is left as it was.
  void discard() noexcept;

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  int slot_ = -1;  // place in the signal-time cleanup table
};

// Installs handlers for SIGINT, SIGTERM and SIGHUP that remove every open temporary file and
// then end the process with the signal's default action. Idempotent.
void remove_temporaries_on_signal();

}  // namespace colorphrase::tools
