// SPDX-License-Identifier: Apache-2.0
// Phrase and number files on any bytes, read as `colorphrase apply --phrase-file F --tone F`
// reads them: the file is read whole and byte for byte; a phrase holding a NUL is cut there
// (with a warning, not shown here), so the phrase the pass is given is always the start of the
// file without a NUL; tone numbers read from it are six finite numbers.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "adjustment_inputs.h"
#include "phrase_explanation.h"

using namespace colorphrase::tools;

namespace {

// One scratch file for the whole run, rewritten for each input.
const std::string& scratch_file() {
  static const std::string path = [] {
    char name[] = "/tmp/phrase_file_fuzzer-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) std::abort();
    ::close(fd);
    return std::string(name);
  }();
  return path;
}

void write_scratch(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(scratch_file().c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write_scratch(data, size);
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  adjustment_arguments args;
  args.phrase_file = scratch_file();
  std::string error;
  const auto read = read_adjustment_inputs(args, number_lookup::file_unless_numbers, &error);
  if (!read || !read->phrase || *read->phrase != bytes) std::abort();

  const auto loaded =
      load_adjustment(args, number_lookup::file_unless_numbers, "fuzz", false, true);
  if (!loaded || !loaded->phrase) std::abort();
  const std::string& phrase = *loaded->phrase;
  if (phrase.find('\0') != std::string::npos || bytes.compare(0, phrase.size(), phrase) != 0 ||
      (phrase.size() < bytes.size() && bytes[phrase.size()] != '\0'))
    std::abort();
  explain_phrase(phrase);

  adjustment_arguments numbers;
  numbers.tone = scratch_file();
  if (const auto tone = read_adjustment_inputs(numbers, number_lookup::file_unless_numbers, &error);
      tone && tone->tone) {
    if (tone->tone->size() != tone_count) std::abort();
    for (float value : *tone->tone)
      if (!std::isfinite(value)) std::abort();
  }
  return 0;
}
