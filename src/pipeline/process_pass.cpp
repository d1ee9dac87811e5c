// The exported entry: the walk over the host's pixel pointers.
#include <cstddef>
#include <cstdint>

#include "colorphrase/colorphrase.h"
#include "pipeline/prepared_pass.h"
#include "pipeline/sample_conversion.h"

namespace colorphrase {
namespace {

struct pass_addressing {
  unsigned char** source;
  unsigned char** destination;
  int32_t pixel_step;
  uint32_t pixel_count;
  uint32_t row_length;
  int32_t row_skip;
};

// One instantiation per set of present stages, chosen once per call.
template <bool with_mimic, bool with_tone, bool with_rules>
void run_pass(const pass_addressing& at, const pixel_chain& chain) {
  std::ptrdiff_t slot = 0;
  uint32_t row_countdown = at.row_length;
  for (uint32_t k = 0; k < at.pixel_count; ++k) {
    float r = byte_to_channel(*at.source[slot]);
    float g = byte_to_channel(*at.source[slot + 1]);
    float b = byte_to_channel(*at.source[slot + 2]);
    if constexpr (with_mimic) apply_mimic_transform(*chain.mimic, r, g, b);
    if constexpr (with_tone) apply_tone_block(r, g, b, *chain.tone);
    if constexpr (with_rules) apply_rules(r, g, b, *chain.rules, rule_stage_fold_factor);
    *at.destination[slot] = channel_to_byte(r);
    *at.destination[slot + 1] = channel_to_byte(g);
    *at.destination[slot + 2] = channel_to_byte(b);

    slot += at.pixel_step;
    // With a row length of 0 the countdown wraps and never reaches 0 within one call.
    if (--row_countdown == 0) {
      slot += at.row_skip;
      row_countdown = at.row_length;
    }
  }
}

using pass_fn = void (*)(const pass_addressing&, const pixel_chain&);

pass_fn choose_pass(const pixel_chain& chain) {
  static constexpr pass_fn passes[8] = {
      run_pass<false, false, false>, run_pass<false, false, true>, run_pass<false, true, false>,
      run_pass<false, true, true>,   run_pass<true, false, false>, run_pass<true, false, true>,
      run_pass<true, true, false>,   run_pass<true, true, true>,
  };
  const int index = (chain.mimic != nullptr ? 4 : 0) | (chain.tone != nullptr ? 2 : 0) |
                    (chain.rules != nullptr ? 1 : 0);
  return passes[index];
}

}  // namespace
}  // namespace colorphrase

extern "C" {

COLORPHRASE_EXPORT void process_mimic_data(unsigned char** source, unsigned char** destination,
                                           int32_t pixel_step, uint32_t pixel_count,
                                           uint32_t row_length, int32_t row_skip,
                                           const float* mimic, const float* tone_settings,
                                           const char** phrase_text) {
  using namespace colorphrase;
  const prepared_pass prepared(mimic, tone_settings, phrase_text);
  const pass_addressing at{source, destination, pixel_step, pixel_count, row_length, row_skip};
  choose_pass(prepared.chain())(at, prepared.chain());
}

COLORPHRASE_EXPORT int32_t test_method(int32_t value) {
  // The low 32 bits of the square, without signed overflow.
  const uint32_t v = static_cast<uint32_t>(value);
  return static_cast<int32_t>(v * v);
}

COLORPHRASE_EXPORT void test_method2(int32_t* out) { *out = 100; }

}  // extern "C"
