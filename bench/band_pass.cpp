// SPDX-License-Identifier: Apache-2.0
// One library call on one band of a page, for counting the instructions of the pass under
// callgrind (see count_instructions.sh); timing belongs to colorphrase_bench.
//
//   colorphrase_bench_band PAGE.ppm ptr|rgb8 FIRST_ROW ROWS [mimic,tone,phrase|phrase8]
//
// ptr calls process_mimic_data with the band's pointer arrays filled as a driver does (pixel_step
// 3, row_length = width); rgb8 calls process_rgb8. The stages default to the full scenario;
// phrase8 takes the eight sentences in place of the two. Prints a hash of the output, so that two
// builds can be checked for the same bytes.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "colorphrase/colorphrase.h"
#include "pages.h"
#include "scenario.h"

int main(int argc, char** argv) {
  using namespace colorphrase::bench;
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: %s PAGE.ppm ptr|rgb8 FIRST_ROW ROWS [mimic,tone,phrase|phrase8]\n",
                 argv[0]);
    return 1;
  }
  page p;
  if (!read_ppm(argv[1], p)) {
    std::fprintf(stderr, "%s: cannot read %s as a binary PPM\n", argv[0], argv[1]);
    return 2;
  }
  const std::string entry = argv[2];
  const unsigned long first = std::strtoul(argv[3], nullptr, 10);
  const unsigned long rows = std::strtoul(argv[4], nullptr, 10);
  if ((entry != "ptr" && entry != "rgb8") || rows == 0 || first + rows > p.height) {
    std::fprintf(stderr, "%s: bad entry or rows (page has %u rows)\n", argv[0], p.height);
    return 1;
  }
  const std::string stages = argc == 6 ? argv[5] : "mimic,tone,phrase";
  const float* mimic = stages.find("mimic") != std::string::npos ? kMimic : nullptr;
  const float* tone = stages.find("tone") != std::string::npos ? kTone : nullptr;
  const char* text = stages.find("phrase8") != std::string::npos ? kEightSentences : kTwoSentences;
  const char** phrase = stages.find("phrase") != std::string::npos ? &text : nullptr;

  unsigned char* band = p.rgb.data() + first * p.stride();
  const size_t samples = rows * p.stride();
  const auto pixels = static_cast<uint32_t>(rows * p.width);
  std::vector<unsigned char> out(samples);
  if (entry == "ptr") {
    std::vector<unsigned char*> source(samples), destination(samples);
    for (size_t i = 0; i < samples; ++i) {
      source[i] = band + i;
      destination[i] = out.data() + i;
    }
    process_mimic_data(source.data(), destination.data(), 3, pixels, p.width, 0, mimic, tone,
                       phrase);
  } else {
    process_rgb8(band, p.stride(), out.data(), p.stride(), p.width, static_cast<uint32_t>(rows),
                 mimic, tone, phrase);
  }
  std::printf("%016" PRIx64 "\n", hash_bytes(out.data(), out.size()));
  return 0;
}
