// SPDX-License-Identifier: Apache-2.0
#include "phrase_limits.h"

#include "common/phrase_diagnostics.h"

namespace colorphrase::cups {

capped_phrase cap_phrase(const std::string& text) {
  // The sentence loop builds rules but touches no pixel, so reading the whole text is cheap
  // (and a filter's argument is at most 128 kB); the cost the limits bound is per pixel.
  const auto explanation = tools::explain_phrase(text);
  const auto& sentences = explanation.sentences;
  capped_phrase out;
  out.sentences_in_job = sentences.size();
  size_t keep = 0;
  while (keep < sentences.size() && keep < max_job_sentences &&
         sentences[keep].end <= max_job_phrase_bytes) {
    ++keep;
  }
  out.sentences = keep;
  if (keep == sentences.size()) {
    out.text = text;
    return out;
  }
  out.cut = true;
  out.text = keep == 0 ? std::string() : text.substr(0, sentences[keep - 1].end);
  return out;
}

std::string cut_warning(const capped_phrase& phrase, const std::string& source) {
  return source + " has " + std::to_string(phrase.sentences_in_job) +
         " sentences; a job may carry " + std::to_string(max_job_sentences) + " sentences and " +
         std::to_string(max_job_phrase_bytes) + " bytes, so only the first " +
         std::to_string(phrase.sentences) + " (" + std::to_string(phrase.text.size()) +
         " bytes) are used";
}

}  // namespace colorphrase::cups
