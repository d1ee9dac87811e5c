// SPDX-License-Identifier: Apache-2.0
#include "bounded_read.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace colorphrase::tools {

namespace {

// Closes a descriptor it opened; standard input is left open.
struct descriptor {
  int fd = -1;
  bool owned = false;
  ~descriptor() {
    if (owned && fd >= 0) ::close(fd);
  }
};

}  // namespace

std::string describe_size(size_t bytes) {
  if (bytes >= (size_t{1} << 30) && bytes % (size_t{1} << 30) == 0)
    return std::to_string(bytes >> 30) + " GiB";
  if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

bool is_stream_input(const std::string& path) {
  if (path == "-") return true;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

std::optional<std::string> read_bounded(const std::string& path, size_t limit, std::string* error) {
  const bool standard_input = path == "-";
  const std::string name = standard_input ? "standard input" : path;
  auto fail = [&](const std::string& reason) -> std::optional<std::string> {
    if (error != nullptr) *error = name + ": " + reason;
    return std::nullopt;
  };

  descriptor in;
  if (standard_input) {
    in.fd = STDIN_FILENO;
  } else {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    in.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    in.owned = true;
    if (in.fd < 0) return fail(std::string("cannot read: ") + std::strerror(errno));
  }
  struct stat info {};
  if (::fstat(in.fd, &info) != 0) return fail(std::string("cannot read: ") + std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return fail("is a directory");
  if (::isatty(in.fd)) return fail("is a terminal");
  if ((S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) && !standard_input)
    return fail("is a device, not a file");
  const bool regular = S_ISREG(info.st_mode);
  if (regular && static_cast<unsigned long long>(info.st_size) > limit)
    return fail("is larger than " + describe_size(limit));

  // A pipe is read as the data comes, poll() bounding each wait. A FIFO opened here is
  // non-blocking: it is read first, so that one with no writer ends at once (poll would wait
  // for a writer). Standard input's flags are shared with other processes and left as they are,
  // so it is polled before each read.
  const int flags = ::fcntl(in.fd, F_GETFL);
  const bool blocking = flags < 0 || (flags & O_NONBLOCK) == 0;
  std::string data;
  char buffer[65536];
  bool wait_first = !regular && blocking;
  while (true) {
    if (wait_first) {
      pollfd waiting{in.fd, POLLIN, 0};
      const int ready = ::poll(&waiting, 1, stream_idle_seconds * 1000);
      if (ready == 0) return fail("sent nothing for " + std::to_string(stream_idle_seconds) + " s");
      if (ready < 0 && errno != EINTR)
        return fail(std::string("cannot read: ") + std::strerror(errno));
      if (ready < 0) continue;
    }
    const ssize_t got = ::read(in.fd, buffer, sizeof buffer);
    if (got > 0) {
      if (data.size() + static_cast<size_t>(got) > limit)
        return fail("is larger than " + describe_size(limit));
      data.append(buffer, static_cast<size_t>(got));
      wait_first = !regular && blocking;
      continue;
    }
    if (got == 0) break;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      wait_first = true;
      continue;
    }
    return fail(std::string("cannot read: ") + std::strerror(errno));
  }
  return data;
}

}  // namespace colorphrase::tools
