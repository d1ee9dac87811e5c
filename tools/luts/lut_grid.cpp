// SPDX-License-Identifier: Apache-2.0
#include "luts/lut_grid.h"

#include <algorithm>
#include <thread>

namespace colorphrase::lut {

// Needs size >= 2, as one point would divide by zero. Node 16 of 33 gives 16 / 32 = 0.5.
float grid_coordinate(int i, int size) {
  return static_cast<float>(static_cast<double>(i) / static_cast<double>(size - 1));
}

lut_grid sample_grid(const pixel_chain& chain, int size) {
  lut_grid grid;
  grid.size = size;
  // Sized in full before any thread starts, so the pointers into it stay valid.
  grid.rgb.resize(3 * static_cast<size_t>(size) * static_cast<size_t>(size) *
                  static_cast<size_t>(size));

  std::vector<float> axis(static_cast<size_t>(size));
  for (int i = 0; i < size; ++i) axis[static_cast<size_t>(i)] = grid_coordinate(i, size);

  // The chain only reads what was prepared, so blue slices can run side by side.
  auto run_slices = [&](int first, int step) {
    // Workers take interleaved slices: with four, worker 1 does blue 1, 5, 9 and so on. No two
    // write the same node, so no lock is needed.
    for (int b = first; b < size; b += step) {
      for (int g = 0; g < size; ++g) {
        float* out = &grid.rgb[3 * grid.node_index(0, g, b)];
        for (int r = 0; r < size; ++r, out += 3) {
          float cr = axis[static_cast<size_t>(r)];
          float cg = axis[static_cast<size_t>(g)];
          float cb = axis[static_cast<size_t>(b)];
          run_pixel_chain(chain, cr, cg, cb);
          out[0] = cr;
          out[1] = cg;
          out[2] = cb;
        }
      }
    }
  };

  // hardware_concurrency may return 0, hence the lower bound of 1.
  const int workers =
      std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, std::min(size, 64));
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(workers - 1));
  for (int t = 1; t < workers; ++t) threads.emplace_back(run_slices, t, workers);
  run_slices(0, workers);
  // The threads hold references to this function's locals, so all must end before it returns.
  for (std::thread& thread : threads) thread.join();
  return grid;
}

void offset_for_truncating(lut_grid& grid) {
  constexpr float half_level = 0.5f / 255.0f;
  // The inner clamp lets a negative value still gain the full half level; the outer one keeps 1 at
  // 1.
  for (float& x : grid.rgb) x = saturate_channel(saturate_channel(x) + half_level);
}

}  // namespace colorphrase::lut
