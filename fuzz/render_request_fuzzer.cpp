// SPDX-License-Identifier: Apache-2.0
// The serve API's render and download bodies on any bytes: a body is either refused with a
// reason or read into exactly what the pass takes (6 tone numbers, 19 mimic numbers, all finite;
// a width of at least 1; a phrase the library would read to its end).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "serve/api_request.h"

using namespace colorphrase::serve;
using colorphrase::tools::adjustment_inputs;
using colorphrase::tools::mimic_count;
using colorphrase::tools::tone_count;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const parsed_request parsed =
      parse_render_request(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed.error.empty()) return 0;
  const adjustment_inputs& inputs = parsed.request.inputs;
  auto finite = [](const std::vector<float>& numbers) {
    for (const float number : numbers)
      if (!std::isfinite(number)) return false;
    return true;
  };
  if (inputs.tone && (inputs.tone->size() != tone_count || !finite(*inputs.tone))) std::abort();
  if (inputs.mimic && (inputs.mimic->size() != mimic_count || !finite(*inputs.mimic))) std::abort();
  if (parsed.request.width && *parsed.request.width < 1) std::abort();
  if (inputs.phrase && inputs.phrase->find('\0') != std::string::npos) std::abort();
  return 0;
}
