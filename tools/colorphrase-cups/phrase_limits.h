// SPDX-License-Identifier: Apache-2.0
// How much phrase a print job may carry.
//
// A job's phrase comes from whoever prints, and every sentence that builds a rule costs time on
// every pixel of every page (a 100 kB phrase of 3,103 rules took 30 s a page). The filter
// therefore uses at most max_job_sentences sentences and max_job_phrase_bytes bytes of it, cut
// at the end of a sentence, and says so. The library itself takes any length.
#pragma once

#include <cstddef>
#include <string>

namespace colorphrase::cups {

inline constexpr size_t max_job_sentences = 32;
inline constexpr size_t max_job_phrase_bytes = 2048;

struct capped_phrase {
  std::string text;      // what the pass is given
  bool cut = false;      // sentences were left out
  size_t sentences = 0;  // sentences kept
  size_t sentences_in_job = 0;
};

// The first sentences of `text`, as the library's sentence loop reads them, within both limits.
capped_phrase cap_phrase(const std::string& text);

// The warning for a phrase that was cut: how many sentences it had, the limits, and what is used.
std::string cut_warning(const capped_phrase& phrase, const std::string& source);

}  // namespace colorphrase::cups
