#include "atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace colorphrase::tools {

namespace {

// Paths a signal handler may unlink: fixed storage, since a handler must not allocate.
constexpr int cleanup_slots = 64;
constexpr size_t cleanup_path_max = 4096;
struct cleanup_slot {
  std::atomic<bool> claimed{false};
  std::atomic<bool> ready{false};  // the path is complete; only then may the handler read it
  char path[cleanup_path_max];
};
std::array<cleanup_slot, cleanup_slots> cleanup_table;

int claim_slot(const std::string& path) {
  if (path.size() >= cleanup_path_max) return -1;
  for (int i = 0; i < cleanup_slots; ++i) {
    bool expected = false;
    if (!cleanup_table[i].claimed.compare_exchange_strong(expected, true)) continue;
    std::memcpy(cleanup_table[i].path, path.c_str(), path.size() + 1);
    cleanup_table[i].ready.store(true);
    return i;
  }
  return -1;
}

void release_slot(int slot) {
  if (slot < 0) return;
  cleanup_table[slot].ready.store(false);
  cleanup_table[slot].claimed.store(false);
}

extern "C" void remove_temporaries_and_reraise(int signal_number) {
  for (auto& slot : cleanup_table)
    if (slot.ready.load()) unlink(slot.path);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

std::string errno_text(int error_number) { return std::strerror(error_number); }

mode_t default_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

atomic_file::atomic_file(std::filesystem::path target) : target_(std::move(target)) {}

atomic_file::~atomic_file() { discard(); }

bool atomic_file::open(std::string* error) {
  if (fd_ >= 0) return true;
  std::filesystem::path directory = target_.parent_path();
  if (directory.empty()) directory = ".";
  const std::string extension = target_.extension().string();
  std::string pattern =
      (directory / ("." + target_.stem().string() + ".tmp-XXXXXX")).string() + extension;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemps(name.data(), static_cast<int>(extension.size()));
  if (fd < 0) {
    if (error != nullptr)
      *error = "cannot create a file in " + directory.string() + ": " + errno_text(errno);
    return false;
  }
  fd_ = fd;
  temporary_ = name.data();
  slot_ = claim_slot(temporary_.string());
  return true;
}

bool atomic_file::write(std::string_view data, std::string* error) {
  if (fd_ < 0) {
    if (error != nullptr) *error = "file is not open";
    return false;
  }
  while (!data.empty()) {
    const ssize_t written = ::write(fd_, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      if (error != nullptr) *error = errno_text(errno);
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

bool atomic_file::commit(std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error != nullptr) *error = reason;
    discard();
    return false;
  };
  if (fd_ < 0) return fail("file is not open");
  if (::fsync(fd_) != 0) return fail(errno_text(errno));

  struct stat existing {};
  const mode_t mode =
      ::stat(target_.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : default_file_mode();
  if (::fchmod(fd_, mode) != 0) return fail(errno_text(errno));
  if (::close(fd_) != 0) {
    fd_ = -1;
    return fail(errno_text(errno));
  }
  fd_ = -1;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(errno_text(errno));
  release_slot(slot_);
  slot_ = -1;
  temporary_.clear();

  // The rename itself must reach the disk too.
  std::filesystem::path directory = target_.parent_path();
  if (directory.empty()) directory = ".";
  const int directory_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (directory_fd >= 0) {
    ::fsync(directory_fd);
    ::close(directory_fd);
  }
  return true;
}

void atomic_file::discard() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  release_slot(slot_);
  slot_ = -1;
}

void remove_temporaries_on_signal() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  struct sigaction action {};
  action.sa_handler = remove_temporaries_and_reraise;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal_number, &action, nullptr);
}

}  // namespace colorphrase::tools
