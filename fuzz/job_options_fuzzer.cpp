// SPDX-License-Identifier: Apache-2.0
// The CUPS filter's job options on any text: the options string CUPS hands a filter (argv[5]),
// read with and without the example PPD (its preset list and custom phrase), then the job's
// phrase cut to the filter's limits. Nothing a job may say can crash the option parser, and the
// phrase the pass is given is always the start of the job's phrase, within the limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "job_settings.h"
#include "phrase_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses whether the printer has the example PPD; the rest is the options.
  const bool with_ppd = data[0] & 1;
  const std::string options(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto report = colorphrase::cups::read_job_settings(
      options.c_str(), with_ppd ? COLORPHRASE_EXAMPLE_PPD : nullptr);
  const auto& settings = report.settings;
  if (settings.tone && report.errors.empty() && settings.tone->size() != 6) std::abort();
  if (!settings.text) return 0;
  const auto capped = colorphrase::cups::cap_phrase(*settings.text);
  if (capped.text.size() > settings.text->size() ||
      settings.text->compare(0, capped.text.size(), capped.text) != 0) {
    std::abort();
  }
  if (capped.cut && (capped.text.size() > colorphrase::cups::max_job_phrase_bytes ||
                     capped.sentences > colorphrase::cups::max_job_sentences)) {
    std::abort();
  }
  return 0;
}
