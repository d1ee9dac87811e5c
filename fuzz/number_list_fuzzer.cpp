// SPDX-License-Identifier: Apache-2.0
// The command line's number lists on any text: a --tone or --mimic value as typed, and a
// number file after its comments are cut. The first byte picks how many numbers are asked for.
// A list read is exactly that many finite numbers, and printed to nine digits it reads back as
// the same floats; a list refused says why.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "adjustment_inputs.h"
#include "number_list.h"

using namespace colorphrase::tools;

namespace {

void check_list(const std::string& text, size_t count) {
  std::string error;
  const auto values = parse_number_list(text, count, &error);
  if (!values) {
    if (error.empty()) std::abort();
    return;
  }
  if (values->size() != count) std::abort();
  std::string printed;
  for (float value : *values) {
    if (!std::isfinite(value)) std::abort();
    char number[32];
    std::snprintf(number, sizeof number, "%.9g, ", static_cast<double>(value));
    printed += number;
  }
  printed.resize(printed.size() - 2);
  const auto again = parse_number_list(printed, count, nullptr);
  if (!again) std::abort();
  for (size_t i = 0; i < count; ++i)
    if (std::signbit((*again)[i]) != std::signbit((*values)[i]) || (*again)[i] != (*values)[i])
      std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t count = 1 + data[0] % mimic_count;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  check_list(text, count);
  const std::string stripped = strip_comments(text);
  if (stripped.find('#') != std::string::npos) std::abort();
  check_list(stripped, count);
  is_number_fragment(text);
  return 0;
}
