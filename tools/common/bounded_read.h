// SPDX-License-Identifier: Apache-2.0
// Reading a whole input into memory with a limit on its size, for files given on a command
// line: a regular file, standard input ("-"), or a pipe or FIFO, which is read once and never
// waited on for ever. Devices named as files (/dev/zero) are refused: they have no end.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace colorphrase::tools {

// Limits of what is read whole: option files (phrases, numbers), and images from a stream.
constexpr size_t option_file_limit = size_t{1} << 20;   // 1 MiB
constexpr size_t image_stream_limit = size_t{1} << 30;  // 1 GiB

// A pipe or FIFO that stays open without sending anything for this long is given up on.
constexpr int stream_idle_seconds = 30;

// Whether `path` names something that is read by streaming rather than opened by name: "-",
// a FIFO or a socket. Such an input can be read only once, so it is read by read_bounded.
bool is_stream_input(const std::string& path);

// The whole contents of `path` ("-" for standard input). On failure gives nullopt and sets
// `error` to "NAME: REASON", NAME being the path or "standard input": "is a directory", "is a
// device, not a file", "is a terminal", "cannot read: REASON", "is larger than 1 MiB", "sent
// nothing for 30 s".
std::optional<std::string> read_bounded(const std::string& path, size_t limit, std::string* error);

// "1 MiB", "1 GiB", "512 bytes": a limit as the messages give it.
std::string describe_size(size_t bytes);

}  // namespace colorphrase::tools
