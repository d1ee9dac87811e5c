// SPDX-License-Identifier: Apache-2.0
#include "band_queue.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace colorphrase::tools {

size_t available_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<size_t>(count);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

bool run_band_queue(size_t rows, size_t band_rows, size_t threads,
                    const std::function<void(size_t first, size_t last)>& work,
                    const std::function<bool()>& between_bands) {
  if (rows == 0) return true;
  band_rows = std::max<size_t>(band_rows, 1);
  const size_t bands = (rows + band_rows - 1) / band_rows;
  threads = std::clamp<size_t>(threads, 1, std::min(bands, max_band_threads));

  std::atomic<size_t> next{0};
  std::atomic<bool> stopped{false};
  // Takes bands until none is left or the caller stopped; true when it ran one.
  const auto take_band = [&] {
    if (stopped.load(std::memory_order_relaxed)) return false;
    const size_t band = next.fetch_add(1, std::memory_order_relaxed);
    if (band >= bands) return false;
    const size_t first = band * band_rows;
    work(first, std::min(first + band_rows, rows));
    return true;
  };
  const auto worker = [&] {
    while (take_band()) {
    }
  };

  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  for (size_t i = 1; i < threads; ++i) {
    try {
      helpers.emplace_back(worker);
    } catch (const std::system_error&) {
      break;  // the bands go to the threads there are
    }
  }
  while (take_band()) {
    if (between_bands && !between_bands()) {
      stopped.store(true, std::memory_order_relaxed);
      break;
    }
  }
  for (auto& helper : helpers) helper.join();
  return !stopped.load(std::memory_order_relaxed) || next.load() >= bands;
}

}  // namespace colorphrase::tools
