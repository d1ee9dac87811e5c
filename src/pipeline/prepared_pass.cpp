#include "pipeline/prepared_pass.h"

#include "pipeline/sentence_loop.h"

namespace colorphrase {

prepared_pass::prepared_pass(const float* mimic, const float* tone_settings,
                             const char** phrase_text) noexcept {
  // Rules first: the host sees its text pointer written back even when no pixel follows.
  if (phrase_text != nullptr && *phrase_text != nullptr) rules_ = read_phrase_rules(*phrase_text);
  if (tone_settings != nullptr) {
    tone_ = make_tone_params(tone_settings);
    chain_.tone = &tone_;
  }
  if (mimic != nullptr) chain_.mimic = reinterpret_cast<const mimic_params*>(mimic);
  chain_.rules = rules_;
}

prepared_pass::~prepared_pass() { release_rule_list(rules_); }

}  // namespace colorphrase
