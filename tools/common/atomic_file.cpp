// SPDX-License-Identifier: Apache-2.0
#include "atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <system_error>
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
  const int saved_errno = errno;
  remove_temporaries_now();
  // SA_RESETHAND has restored the default action, and the signal stays blocked until this
  // handler returns: then it is delivered again and ends the process as it would have.
  ::raise(signal_number);
  errno = saved_errno;
}

std::string errno_text(int error_number) { return std::strerror(error_number); }

mode_t default_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// How long a leftover temporary must have been left untouched before it is taken for one that
// no process writes any more, in seconds.
constexpr time_t stale_after_seconds = 60;

// A name of the form PREFIX + decimal pid + "-" + six mkstemp characters + SUFFIX; the pid, or
// 0 when the name is not of that form.
pid_t temporary_owner(std::string_view name, std::string_view prefix, std::string_view suffix) {
  if (name.size() < prefix.size() + suffix.size() + 8 || name.substr(0, prefix.size()) != prefix ||
      name.substr(name.size() - suffix.size()) != suffix)
    return 0;
  name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 10 || name.size() != dash + 7) return 0;
  long pid = 0;
  for (size_t i = 0; i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  for (char c : name.substr(dash + 1))
    if (!std::isalnum(static_cast<unsigned char>(c))) return 0;
  return pid > 0 && pid <= INT32_MAX ? static_cast<pid_t>(pid) : 0;
}

}  // namespace

std::string name_suffix(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

atomic_file::atomic_file(std::filesystem::path target) : target_(std::move(target)) {}

atomic_file::~atomic_file() { discard(); }

void atomic_file::remove_stale_temporaries(const std::string& prefix, const std::string& suffix) {
  std::filesystem::path directory = target_.parent_path();
  if (directory.empty()) directory = ".";
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return;
  const time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    const pid_t owner = temporary_owner(name, prefix, suffix);
    if (owner == 0 || owner == ::getpid()) continue;
    // A live process of that number may be another run writing the same target.
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
      continue;
    const std::string shown = (target_.parent_path() / name).string();
    if (now - info.st_mtime < stale_after_seconds) {
      notes_.push_back(shown +
                       " looks left by an earlier run that was stopped; it is removed once " +
                       "it is a minute old");
    } else if (::unlinkat(::dirfd(listing), entry->d_name, 0) == 0) {
      notes_.push_back("removed " + shown + ", left by an earlier run that was stopped");
    }
  }
  ::closedir(listing);
}

bool atomic_file::open(std::string* error) {
  if (fd_ >= 0) return true;
  std::filesystem::path directory = target_.parent_path();
  if (directory.empty()) directory = ".";
  const std::string suffix = name_suffix(target_);
  const std::string name = target_.filename().string();
  std::string stem = name.substr(0, name.size() - suffix.size());
  const std::string marker = ".tmp-" + std::to_string(::getpid()) + "-";
  // The name limit counts bytes; the stem gives way, never the suffix that names the format.
  long name_max = ::pathconf(directory.c_str(), _PC_NAME_MAX);
  if (name_max <= 0) name_max = 255;
  const size_t fixed = 1 + marker.size() + 6 + suffix.size();
  if (fixed > static_cast<size_t>(name_max)) {
    if (error != nullptr) *error = "the suffix of " + target_.string() + " is too long";
    return false;
  }
  if (stem.size() > name_max - fixed) {
    stem.resize(name_max - fixed);
    // Not in the middle of a UTF-8 sequence.
    while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80)
      stem.pop_back();
    if (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0x80) != 0) stem.pop_back();
  }
  const std::string prefix = "." + stem + ".tmp-";
  remove_stale_temporaries(prefix, suffix);

  // The name is in the cleanup table before the file exists, so that no signal can come
  // between the two. A name already taken holds this process's number: it can only be a
  // leftover of an earlier process of the same number, and may be removed.
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  int last_error = EEXIST;
  for (int attempt = 0; attempt < 100 && last_error == EEXIST; ++attempt) {
    std::string random_part(6, 'x');
    for (char& c : random_part) c = alphabet[random() % (sizeof alphabet - 1)];
    const std::string candidate =
        (directory / ("." + stem + marker + random_part)).string() + suffix;
    slot_ = claim_slot(candidate);
    const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      fd_ = fd;
      temporary_ = candidate;
      return true;
    }
    last_error = errno;
    release_slot(slot_);
    slot_ = -1;
  }
  if (error != nullptr)
    *error = "cannot create a file in " + directory.string() + ": " + errno_text(last_error);
  return false;
}

std::string atomic_file::name_target_in(std::string text) const {
  if (temporary_.empty()) return text;
  for (const std::string& mention : {temporary_.string(), temporary_.filename().string()}) {
    const std::string replacement =
        mention == temporary_.string() ? target_.string() : target_.filename().string();
    for (size_t at = text.find(mention); at != std::string::npos;
         at = text.find(mention, at + replacement.size()))
      text.replace(at, mention.size(), replacement);
  }
  return text;
}

std::string atomic_file::failure_text(const std::string& reason) const {
  std::error_code ec;
  return reason +
         (std::filesystem::exists(target_, ec) ? " (the file there is kept as it was)" : "");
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
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int rename_error = errno;
    std::filesystem::path directory = target_.parent_path();
    std::error_code ec;
    if (rename_error == ENOENT && !directory.empty() && !std::filesystem::exists(directory, ec))
      return fail("the folder " + directory.string() + " was removed while the file was written");
    return fail(errno_text(rename_error));
  }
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

void remove_temporaries_now() noexcept {
  for (auto& slot : cleanup_table)
    if (slot.ready.load()) unlink(slot.path);
}

void remove_temporaries_on_signal() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  struct sigaction action {};
  action.sa_handler = remove_temporaries_and_reraise;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  // Every signal whose default action ends the process (SIGKILL and SIGSTOP cannot be caught).
  for (int signal_number :
       {SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
        SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
        SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,  SIGXFSZ}) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
        (current.sa_flags & SA_SIGINFO) != 0)
      continue;
    if (signal_number == SIGXFSZ) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      ::sigaction(signal_number, &ignore, nullptr);
      continue;
    }
    ::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace colorphrase::tools
