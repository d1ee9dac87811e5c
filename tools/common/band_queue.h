// SPDX-License-Identifier: Apache-2.0
// Rows of an image worked through on several threads in bands: each thread takes the next band
// as soon as it has finished one, so a slow band (many new colours) holds up one thread only,
// not a whole equal share of the rows.
#pragma once

#include <cstddef>
#include <functional>

namespace colorphrase::tools {

// Rows per band: enough for the pass to batch many pixels, few enough that the last bands
// spread over the threads.
inline constexpr size_t default_band_rows = 64;
// More threads than this buy nothing on any machine the tools run on; each costs a stack.
inline constexpr size_t max_band_threads = 256;

// The cores this process may run on (its affinity mask, which containers and `taskset` set),
// at least 1.
size_t available_cores();

// Runs work(first, last) over the rows [0, rows) in bands of `band_rows`, on `threads` threads
// (the calling one included; at most one per band and max_band_threads). Bands may finish in
// any order; work must be safe to run on different bands at once. After each band the calling
// thread runs `between_bands` when given; when it returns false no further band is started,
// the bands under way finish, and the call returns false. A thread the system does not give is
// done without: its bands go to the others. Returns true when every row was worked.
bool run_band_queue(size_t rows, size_t band_rows, size_t threads,
                    const std::function<void(size_t first, size_t last)>& work,
                    const std::function<bool()>& between_bands = {});

}  // namespace colorphrase::tools
