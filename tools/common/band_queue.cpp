// SPDX-License-Identifier: Apache-2.0
#include "band_queue.h"

#include <sched.h>

#include <algorithm>
#include <system_error>

namespace colorphrase::tools {

// Shares rows among threads that draw band numbers from one atomic counter. start() publishes a
// job and wakes the helpers; finish() has the caller draw bands too, then waits until no thread is
// inside the job. The mutex guards the current job and the quit flag, while the bands themselves
// run unlocked. Helpers sleep between jobs and are joined on destruction.
size_t available_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<size_t>(count);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

band_workers::band_workers(size_t helpers) {
  // The caller is the remaining thread, hence one less than the maximum.
  helpers = std::min(helpers, max_band_threads - 1);
  helpers_.reserve(helpers);
  for (size_t i = 0; i < helpers; ++i) {
    try {
      helpers_.emplace_back([this] { helper_loop(); });
    } catch (const std::system_error&) {
      break;  // the bands go to the threads there are
    }
  }
}

band_workers::~band_workers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  for (auto& helper : helpers_) helper.join();
}

// `active` goes up before `stopped` and `next` are read, so once finish() sees it at zero with no
// bands to take, no thread can still begin one.
bool band_workers::take_band(job& j) {
  j.active.fetch_add(1);
  bool took = false;
  if (!j.stopped.load()) {
    const size_t band = j.next.fetch_add(1);
    if (band < j.bands) {
      const size_t first = band * j.band_rows;
      (*j.work)(first, std::min(first + j.band_rows, j.rows));
      took = true;
    }
  }
  if (j.active.fetch_sub(1) == 1) {
    // Taking the mutex keeps this notice from falling between finish()'s check of `active` and its
    // sleep, where it would be lost.
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.notify_all();
  }
  return took;
}

void band_workers::helper_loop() {
  std::shared_ptr<job> seen;
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    // Holding `seen` keeps the old job allocated, so a new one cannot have the same address and be
    // missed.
    wake_.wait(lock, [&] { return quit_ || job_ != seen; });
    if (quit_) return;
    seen = job_;
    lock.unlock();
    while (take_band(*seen)) {
    }
    lock.lock();
  }
}

void band_workers::start(size_t rows, size_t band_rows, const band_work& work) {
  auto next = std::make_shared<job>();
  next->work = &work;
  next->rows = rows;
  next->band_rows = std::max<size_t>(band_rows, 1);
  // Rounded up: 130 rows in bands of 64 make 3 bands, the last with 2 rows.
  next->bands = (rows + next->band_rows - 1) / next->band_rows;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = std::move(next);
  }
  wake_.notify_all();
}

bool band_workers::finish(const std::function<bool()>& between_bands) {
  std::shared_ptr<job> current;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    current = job_;
  }
  if (!current) return true;
  bool stopped = false;
  while (take_band(*current)) {
    if (between_bands && !between_bands()) {
      current->stopped.store(true);
      stopped = true;
      break;
    }
  }
  // No band is taken from here on (none is left, or the work was stopped); wait for those
  // under way. A helper that looks later finds nothing and never calls the work.
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [&] { return current->active.load() == 0; });
  // Every band below `next` was worked whole; the stop counts only if some were left.
  return !stopped || current->next.load() >= current->bands;
}

bool run_band_queue(size_t rows, size_t band_rows, size_t threads, const band_work& work,
                    const std::function<bool()>& between_bands) {
  // With no rows there would be no bands, and the clamp below would get an upper bound under its
  // lower one.
  if (rows == 0) return true;
  band_rows = std::max<size_t>(band_rows, 1);
  const size_t bands = (rows + band_rows - 1) / band_rows;
  band_workers workers(std::clamp<size_t>(threads, 1, std::min(bands, max_band_threads)) - 1);
  workers.start(rows, band_rows, work);
  return workers.finish(between_bands);
}

}  // namespace colorphrase::tools
