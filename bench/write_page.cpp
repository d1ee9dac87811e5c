// SPDX-License-Identifier: Apache-2.0
// Writes one of the benchmark pages as a PPM file, for timing the command-line tool on it.
//
//   colorphrase_bench_page PAGE OUT.ppm [WIDTH HEIGHT]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pages.h"
#include "photo_pages.h"

// Makes the named page in memory through make_any_page, writes it out and reports how many pixels
// repeat their left neighbour. Exit status 1 means bad arguments or a page that couldn't be made,
// 2 a file that couldn't be written.
int main(int argc, char** argv) {
  using namespace colorphrase::bench;
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: %s PAGE OUT.ppm [WIDTH HEIGHT]\n", argv[0]);
    return 1;
  }
  uint32_t width = kLetterWidth;
  uint32_t height = kLetterHeight;
  if (argc == 5) {
    width = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    height = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
    // Text without leading digits parses as 0 and is refused here. "-1" wraps to 4294967295 and
    // fails the upper limit.
    if (width == 0 || height == 0 || width > 100000 || height > 100000) {
      std::fprintf(stderr, "%s: bad page size %s x %s\n", argv[0], argv[3], argv[4]);
      return 1;
    }
  }
  std::string error;
  const page p = make_any_page(argv[1], width, height, error);
  if (p.rgb.empty()) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
    return 1;
  }
  if (!write_ppm(p, argv[2])) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 2;
  }
  std::printf("%s: %s page %u x %u, %.1f%% of pixels repeat their left neighbour\n", argv[2],
              argv[1], width, height, 100.0 * left_repeat_share(p));
  return 0;
}
