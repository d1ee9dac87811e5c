// SPDX-License-Identifier: Apache-2.0
// Rows of an image worked through on several threads in bands: each thread takes the next band
// as soon as it has finished one, so a slow band (many new colours) holds up one thread only,
// not a whole equal share of the rows.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace colorphrase::tools {

// Rows per band: enough for the pass to batch many pixels, few enough that the last bands
// spread over the threads.
inline constexpr size_t default_band_rows = 64;
// More threads than this buy nothing on any machine the tools run on; each costs a stack.
inline constexpr size_t max_band_threads = 256;

// Rows per pass call when a band of `rows` is shared by `threads` threads: a few calls for each
// thread, so that the calls left when one thread comes from reading and writing spread over all
// of them (on 4 threads one call each gave 2.2x one thread's speed on a photograph page, three
// 2.6x); default_band_rows at most.
inline size_t rows_per_call(size_t rows, size_t threads) {
  constexpr size_t calls_per_thread = 3;
  const size_t calls = (threads > 0 ? threads : 1) * calls_per_thread;
  const size_t each = (rows + calls - 1) / calls;
  return each < 1 ? 1 : each > default_band_rows ? default_band_rows : each;
}

// The cores this process may run on (its affinity mask, which containers and `taskset` set),
// at least 1.
size_t available_cores();

using band_work = std::function<void(size_t first, size_t last)>;

// Helper threads that stay for many bands of work: a thread takes a millisecond or more to
// start on a busy machine, longer than a band takes. One caller at a time.
class band_workers {
 public:
  // Starts `helpers` threads (at most max_band_threads - 1), or as many as the system gives.
  explicit band_workers(size_t helpers);
  ~band_workers();
  band_workers(const band_workers&) = delete;
  band_workers& operator=(const band_workers&) = delete;

  // The threads that work the bands, the caller's included.
  size_t threads() const { return helpers_.size() + 1; }

  // Hands the rows [0, rows) to the helpers in bands of `band_rows`; returns at once. `work`
  // must stay alive and be safe to run on different bands at once until finish() returns.
  void start(size_t rows, size_t band_rows, const band_work& work);
  // The caller takes bands as well until none is left, then waits for the bands under way.
  // After each band the caller runs `between_bands` when given; when it returns false no
  // further band is started and the result is false, unless every band had been taken by then.
  bool finish(const std::function<bool()>& between_bands = {});

 private:
  // One start()'s rows. A helper that wakes late may still hold the one before, which has no
  // band left by then, so it does nothing with it.
  struct job {
    const band_work* work = nullptr;
    size_t rows = 0, band_rows = 1, bands = 0;
    std::atomic<size_t> next{0};
    std::atomic<size_t> active{0};  // threads between looking for a band and finishing it
    std::atomic<bool> stopped{false};
  };
  void helper_loop();
  bool take_band(job& j);

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::vector<std::thread> helpers_;
  std::shared_ptr<job> job_;  // the current work, replaced by each start()
  bool quit_ = false;
};

// Runs work(first, last) over the rows [0, rows) in bands of `band_rows`, on `threads` threads
// (the calling one included; at most one per band and max_band_threads), as band_workers does.
// Returns true when every row was worked.
bool run_band_queue(size_t rows, size_t band_rows, size_t threads, const band_work& work,
                    const std::function<bool()>& between_bands = {});

}  // namespace colorphrase::tools
