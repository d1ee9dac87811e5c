// SPDX-License-Identifier: Apache-2.0
// The batch kernels of one instruction set. Included once, first, by the translation unit built
// for that set (batch_kernels_<set>.cpp), with COLORPHRASE_ISA defined to the set's
// instruction_set name; the unit's compile flags choose the instructions. Everything here and in
// the width-generic headers goes into the set's own namespace (see simd/lanes.h); only the
// kernel set <set>_kernels leaves it.
#ifndef COLORPHRASE_ISA
#error "define COLORPHRASE_ISA to the instruction set before including the kernel body"
#endif
#ifdef COLORPHRASE_ISA_SCOPE_BEGIN
#error "the kernel body must come before every core header"
#endif

#define COLORPHRASE_PASTE_(a, b) a##b
#define COLORPHRASE_PASTE(a, b) COLORPHRASE_PASTE_(a, b)
#define COLORPHRASE_STRING_(a) #a
#define COLORPHRASE_STRING(a) COLORPHRASE_STRING_(a)
#define COLORPHRASE_ISA_SCOPE_BEGIN inline namespace COLORPHRASE_PASTE(isa_, COLORPHRASE_ISA) {
#define COLORPHRASE_ISA_SCOPE_END }

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "colour/class_weights.h"
#include "colour/effect_operators.h"
#include "colour/qualifier_weights.h"
#include "pipeline/batch_kernels.h"
#include "pipeline/kept_colour_reads.h"
#include "pipeline/layout_kernel_body.h"
#include "pipeline/pass_sizes.h"
#include "pipeline/pixel_chain.h"
#include "pipeline/sample_conversion.h"
#include "simd/compact_lanes.h"

// Kernels inline every width-generic operation, so that each set's code is its own and batch
// values stay in registers.
#define COLORPHRASE_KERNEL __attribute__((flatten))

namespace colorphrase {
COLORPHRASE_ISA_SCOPE_BEGIN
namespace {

using class_lanes_fn = void (*)(float_lanes, float_lanes, float_lanes, float_lanes&,
                                const color_rule&);
using effect_lanes_fn = void (*)(float_lanes&, float_lanes&, float_lanes&, float_lanes,
                                 const color_rule&);
using effect_uniform_fn = void (*)(float_lanes&, float_lanes&, float_lanes&, float,
                                   const color_rule&);

// A rule's three functions over planes of colours, a batch at a time.
template <class_lanes_fn weigh>
COLORPHRASE_KERNEL void class_planes(const float* r, const float* g, const float* b, float* weight,
                                     int count, const color_rule& rule) {
  for (int i = 0; i < count; i += batch_colours) {
    float_lanes w = splat<float_lanes>(1.0f);
    weigh(load_lanes(r + i), load_lanes(g + i), load_lanes(b + i), w, rule);
    store_lanes(weight + i, w);
  }
}

template <class_lanes_fn qualify>
COLORPHRASE_KERNEL void qualifier_planes(const float* r, const float* g, const float* b,
                                         float* weight, int count, const color_rule& rule) {
  for (int i = 0; i < count; i += batch_colours) {
    float_lanes w = load_lanes(weight + i);
    qualify(load_lanes(r + i), load_lanes(g + i), load_lanes(b + i), w, rule);
    store_lanes(weight + i, w);
  }
}

template <effect_lanes_fn affect>
COLORPHRASE_KERNEL void effect_planes(float* r, float* g, float* b, const float* weight, int count,
                                      const color_rule& rule, bool check) {
  for (int i = 0; i < count; i += batch_colours) {
    float_lanes R = load_lanes(r + i), G = load_lanes(g + i), B = load_lanes(b + i);
    apply_weighted_effect(R, G, B, load_lanes(weight + i), rule, check,
                          [](float_lanes& r_, float_lanes& g_, float_lanes& b_, float_lanes s_,
                             const color_rule& rule_) { affect(r_, g_, b_, s_, rule_); });
    store_lanes(r + i, R);
    store_lanes(g + i, G);
    store_lanes(b + i, B);
  }
}

// A rule whose class and qualifier give every colour weight 1 acts on every colour with the
// strength times 1: its steps on the strength alone are made once, on one float, with the bits
// each lane would get, and the weights are not made.
template <effect_uniform_fn affect>
COLORPHRASE_KERNEL void effect_everywhere_planes(float* r, float* g, float* b, int count,
                                                 const color_rule& rule, bool check) {
  const float amount = rule.strength * 1.0f;
  for (int i = 0; i < count; i += batch_colours) {
    float_lanes R = load_lanes(r + i), G = load_lanes(g + i), B = load_lanes(b + i);
    affect_twice(R, G, B, amount, rule, check,
                 [](float_lanes& r_, float_lanes& g_, float_lanes& b_, float s_,
                    const color_rule& rule_) { affect(r_, g_, b_, s_, rule_); });
    store_lanes(r + i, R);
    store_lanes(g + i, G);
    store_lanes(b + i, B);
  }
}

// The batch forms by row number, generated from the same lists as the rule builder's tables.
#define COLORPHRASE_CLASS_PLANES(id, fn, ...) &class_planes<&fn<float_lanes>>,
constexpr class_weight_planes_fn class_planes_by_row[] = {
    COLORPHRASE_COLOR_CLASSES(COLORPHRASE_CLASS_PLANES)};
#undef COLORPHRASE_CLASS_PLANES
#define COLORPHRASE_QUALIFIER_PLANES(id, fn, ...) &qualifier_planes<&fn<float_lanes>>,
constexpr qualifier_weight_planes_fn qualifier_planes_by_row[] = {
    COLORPHRASE_QUALIFIERS(COLORPHRASE_QUALIFIER_PLANES)};
#undef COLORPHRASE_QUALIFIER_PLANES
#define COLORPHRASE_EFFECT_PLANES(id, fn, ...) &effect_planes<&fn<float_lanes>>,
constexpr effect_planes_fn effect_planes_by_row[] = {
    COLORPHRASE_EFFECTS(COLORPHRASE_EFFECT_PLANES)};
#undef COLORPHRASE_EFFECT_PLANES
#define COLORPHRASE_EFFECT_EVERYWHERE(id, fn, ...) \
  &effect_everywhere_planes<&fn<float_lanes, float>>,
constexpr effect_everywhere_fn effect_everywhere_by_row[] = {
    COLORPHRASE_EFFECTS(COLORPHRASE_EFFECT_EVERYWHERE)};
#undef COLORPHRASE_EFFECT_EVERYWHERE

// Counted at compile time: an out-of-line std::size here would be a function shared with the
// other sets' units.
constexpr size_t class_rows = std::size(class_planes_by_row);
constexpr size_t qualifier_rows = std::size(qualifier_planes_by_row);
constexpr size_t effect_rows = std::size(effect_planes_by_row);

bool find_batch_functions(const color_rule& rule, rule_batch_functions& functions) {
  if (rule.class_row >= class_rows || rule.qualifier_row >= qualifier_rows ||
      rule.effect_row >= effect_rows)
    return false;
  functions = {class_planes_by_row[rule.class_row], qualifier_planes_by_row[rule.qualifier_row],
               effect_planes_by_row[rule.effect_row], nullptr};
  if (functions.weigh == &class_planes<&weigh_colors<float_lanes>> &&
      functions.qualify == &qualifier_planes<&qualify_all<float_lanes>>)
    functions.affect_everywhere = effect_everywhere_by_row[rule.effect_row];
  return true;
}

// A group of colours in planes, for the chain (pixel_chain.h) to run its stages on: each stage
// loops over the group's batches. The packed colours become planes in a loop of their own before
// the first stage (measured faster than doing it inside the first stage's loop), and the rule
// stage's fold-back is made in the loop that packs the results.
class colour_group {
 public:
  colour_group(const uint32_t* packed, int count, const rule_batch_functions* rule_functions)
      : packed_(packed), count_(count), rule_functions_(rule_functions) {}

  // The settings are copied first: the host's block could alias the planes as far as the
  // compiler knows, so it would read every value again after each batch's stores.
  void mimic(const mimic_params& block) {
    const mimic_params settings = block;
    each_batch([&](float_lanes& R, float_lanes& G, float_lanes& B) {
      apply_mimic_transform(settings, R, G, B);
    });
  }
  void tone(const tone_params& tone) {
    const tone_params settings = tone;
    each_batch([&](float_lanes& R, float_lanes& G, float_lanes& B) {
      apply_tone_block(R, G, B, settings);
    });
  }
  // A rule's effect changes only the colours whose weight is above 0 (apply_weighted_effect),
  // and each lane's result depends on that lane alone. So when few colours act, they are moved
  // into dense batches, the effect runs on those, and the results go back to their places;
  // when none acts, the effect is left out.
  void apply_rule(const color_rule& rule, unsigned position) {
    to_planes();
    const rule_batch_functions& functions = rule_functions_[position];
    const bool check = checks_runaway(position);
    if (functions.affect_everywhere != nullptr) {
      functions.affect_everywhere(r_, g_, b_, count_, rule, check);
      return;
    }
    functions.weigh(r_, g_, b_, weight_, count_, rule);
    functions.qualify(r_, g_, b_, weight_, count_, rule);
    int acting = 0;
    acting_batches_ = 0;
    for (int i = 0, k = 0; i < count_; i += batch_colours, ++k) {
      const uint32_t bits = lane_bits(load_lanes(weight_ + i) > splat<float_lanes>(0.0f));
      acting_bits_[k] = bits;
      acting += count_set(bits);
      // Listed without a branch: the slot is overwritten unless a colour of the batch acts.
      acting_batch_[acting_batches_] = static_cast<uint8_t>(k);
      acting_batches_ += bits != 0;
    }
    if (acting == 0) return;
    if (acting > count_ * dense_share_numerator / dense_share_denominator) {
      functions.affect(r_, g_, b_, weight_, count_, rule, check);
      return;
    }
    move_acting(true);
    functions.affect(dense_r_, dense_g_, dense_b_, dense_weight_,
                     (acting + batch_colours - 1) / batch_colours * batch_colours, rule, check);
    move_acting(false);
  }
  // The fold-back ends the chain, so it waits for the results to be packed.
  void fold(float factor) {
    folds_ = true;
    fold_factor_ = factor;
  }

  void write(uint32_t* results) {
    to_planes();  // an empty rule list leaves the colours unread until here
    if (folds_) {
      const float_lanes factor = splat<float_lanes>(fold_factor_);
      for (int i = 0; i < count_; i += batch_colours) {
        float_lanes R = load_lanes(r_ + i), G = load_lanes(g_ + i), B = load_lanes(b_ + i);
        fold_into_gamut(R, G, B, factor);
        channels_to_packed(R, G, B, results + i);
      }
    } else {
      for (int i = 0; i < count_; i += batch_colours)
        channels_to_packed(load_lanes(r_ + i), load_lanes(g_ + i), load_lanes(b_ + i), results + i);
    }
  }

 private:
  template <class Step>
  void each_batch(Step step) {
    to_planes();
    for (int i = 0; i < count_; i += batch_colours) {
      float_lanes R = load_lanes(r_ + i), G = load_lanes(g_ + i), B = load_lanes(b_ + i);
      step(R, G, B);
      store(i, R, G, B);
    }
  }
  // Moves the acting colours (acting_bits_) into the dense planes, or their results back. Only
  // the batches with an acting colour are visited, from their list: on colours that few rules
  // reach, testing every batch's bits was a branch the processor could not predict.
  void move_acting(bool to_dense) {
    int n = 0;
    for (int j = 0; j < acting_batches_; ++j) {
      const int k = acting_batch_[j], i = k * batch_colours;
      const uint32_t bits = acting_bits_[k];
      if (to_dense) {
        store_lanes(dense_r_ + n, compress(bits, load_lanes(r_ + i)));
        store_lanes(dense_g_ + n, compress(bits, load_lanes(g_ + i)));
        store_lanes(dense_b_ + n, compress(bits, load_lanes(b_ + i)));
        store_lanes(dense_weight_ + n, compress(bits, load_lanes(weight_ + i)));
      } else {
        store(i, expand(bits, load_lanes(dense_r_ + n), load_lanes(r_ + i)),
              expand(bits, load_lanes(dense_g_ + n), load_lanes(g_ + i)),
              expand(bits, load_lanes(dense_b_ + n), load_lanes(b_ + i)));
      }
      n += count_set(bits);
    }
    if (to_dense) {
      // The rest of the last dense batch: black with weight 0, which does not act.
      const float_lanes zero = splat<float_lanes>(0.0f);
      store_lanes(dense_r_ + n, zero);
      store_lanes(dense_g_ + n, zero);
      store_lanes(dense_b_ + n, zero);
      store_lanes(dense_weight_ + n, zero);
    }
  }
  void to_planes() {
    if (in_planes_) return;
    for (int i = 0; i < count_; i += batch_colours) {
      float_lanes R, G, B;
      packed_to_channels(packed_ + i, R, G, B);
      store(i, R, G, B);
    }
    in_planes_ = true;
  }
  void store(int i, float_lanes R, float_lanes G, float_lanes B) {
    store_lanes(r_ + i, R);
    store_lanes(g_ + i, G);
    store_lanes(b_ + i, B);
  }

  const uint32_t* packed_;
  int count_;
  const rule_batch_functions* rule_functions_;
  bool in_planes_ = false, folds_ = false;
  float fold_factor_ = 0.0f;
  alignas(64) float r_[group_colours], g_[group_colours], b_[group_colours], weight_[group_colours];
  // The acting colours of a rule, dense; a batch more, for the stores past the last one.
  alignas(64) float dense_r_[group_colours + batch_colours],
      dense_g_[group_colours + batch_colours], dense_b_[group_colours + batch_colours],
      dense_weight_[group_colours + batch_colours];
  uint32_t acting_bits_[group_colours / batch_colours];
  // The batches with an acting colour, in order, and how many there are.
  uint8_t acting_batch_[group_colours / batch_colours];
  int acting_batches_ = 0;
  // Above this share of acting colours the effect runs on the group in place.
  static constexpr int dense_share_numerator = 3, dense_share_denominator = 4;
};

COLORPHRASE_KERNEL void run_batch(const batch_chain& chain, const uint32_t* colours,
                                  uint32_t* results, int count) {
  for (int start = 0; start < count; start += group_colours) {
    const int left = count - start < group_colours ? count - start : group_colours;
    const int n = (left + batch_colours - 1) / batch_colours * batch_colours;
    colour_group group(colours + start, n, chain.rule_functions);
    run_chain(chain.stages, group);
    group.write(results + start);
  }
}

// Slot addresses compared a register at a time: 8 where the set has 512-bit registers.
constexpr int address_lane_count = lane_count == 16 ? 8 : 4;
typedef uint64_t address_lanes __attribute__((vector_size(address_lane_count * sizeof(uint64_t))));
static_assert(sizeof(unsigned char*) == sizeof(uint64_t));

// The slot arrays are read once, just after the host filled them, and the processor's own
// prefetch runs too short a way ahead of them; slots_ahead slots (4 KB) ahead measured best
// (1 KB was slower than none, 8 KB and 16 KB no better). A prefetch never faults, so the address
// may pass the array's end.
constexpr uintptr_t slots_ahead = 512;
inline void prefetch_slots_ahead(unsigned char* const* slot) {
  const uintptr_t ahead = reinterpret_cast<uintptr_t>(slot) + slots_ahead * sizeof *slot;
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  __builtin_prefetch(reinterpret_cast<const void*>(ahead));
}

COLORPHRASE_KERNEL bool slots_consecutive(unsigned char* const* slots, size_t count) {
  const uint64_t first = reinterpret_cast<uint64_t>(slots[0]);
  constexpr size_t compared = 32;  // slots compared between early exits
  address_lanes expected;
  for (int i = 0; i < address_lane_count; ++i) expected[i] = first + i;
  size_t j = 0;
  for (; j + compared <= count; j += compared) {
    address_lanes differ{};
    for (size_t k = 0; k < compared; k += address_lane_count) {
      address_lanes named;
      prefetch_slots_ahead(slots + j + k);
      std::memcpy(&named, slots + j + k, sizeof named);
      differ |= named ^ expected;
      expected += address_lane_count;
    }
    uint64_t any_differ = 0;
    for (int i = 0; i < address_lane_count; ++i) any_differ |= differ[i];
    if (any_differ != 0) return false;
  }
  for (; j < count; ++j)
    if (reinterpret_cast<uint64_t>(slots[j]) != first + j) return false;
  return true;
}

// Over 8 pixels the 24 slots of three planes repeat their pattern: each register of expected
// addresses moves on by 8 after each step.
COLORPHRASE_KERNEL bool slots_in_planes(unsigned char* const* slots, size_t pixels) {
  constexpr size_t step_pixels = 8;
  constexpr int registers = 3 * step_pixels / address_lane_count;
  const uint64_t plane[3] = {reinterpret_cast<uint64_t>(slots[0]),
                             reinterpret_cast<uint64_t>(slots[1]),
                             reinterpret_cast<uint64_t>(slots[2])};
  address_lanes expected[registers];
  for (int r = 0; r < registers; ++r)
    for (int i = 0; i < address_lane_count; ++i) {
      const int slot = r * address_lane_count + i;
      expected[r][i] = plane[slot % 3] + static_cast<uint64_t>(slot / 3);
    }
  size_t k = 0;
  for (; k + step_pixels <= pixels; k += step_pixels) {
    address_lanes differ{};
    for (int r = 0; r < registers; ++r) {
      address_lanes named;
      prefetch_slots_ahead(slots + 3 * k + static_cast<size_t>(r) * address_lane_count);
      std::memcpy(&named, slots + 3 * k + static_cast<size_t>(r) * address_lane_count,
                  sizeof named);
      differ |= named ^ expected[r];
      expected[r] += step_pixels;
    }
    uint64_t any_differ = 0;
    for (int i = 0; i < address_lane_count; ++i) any_differ |= differ[i];
    if (any_differ != 0) return false;
  }
  for (; k < pixels; ++k)
    for (size_t c = 0; c < 3; ++c)
      if (reinterpret_cast<uint64_t>(slots[3 * k + c]) != plane[c] + k) return false;
  return true;
}

// The memo lookup a batch at a time where the set gathers: the slots are hashed in lanes, the
// tags and results gathered, and the unknown colours and their indices compressed to the front.
COLORPHRASE_KERNEL int look_up_memo(const uint32_t* entries, const uint32_t* colours, int distinct,
                                    uint32_t* results, uint32_t* unknown, uint16_t* unknown_at) {
  int missing = 0;
#if defined(__AVX512F__)
  const __m512i multiplier = _mm512_set1_epi32(static_cast<int>(memo_hash_multiplier));
  const __m512i filled = _mm512_set1_epi32(static_cast<int>(memo_filled_bit));
  const __m512i first_lanes =
      _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  // The masked forms with every lane: the plain ones leave a register undefined, which GCC
  // warns about.
  constexpr __mmask16 all = 0xffff;
  const __m512i zero = _mm512_setzero_si512();
  const __m512i even_words =
      _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  const __m512i odd_words = _mm512_add_epi32(even_words, _mm512_set1_epi32(1));
  for (int j = 0; j < distinct; j += 16) {
    const __mmask16 valid =
        distinct - j >= 16 ? all : static_cast<__mmask16>((1u << (distinct - j)) - 1);
    const __m512i colour = _mm512_loadu_si512(colours + j);
    const __m512i slot =
        _mm512_maskz_srli_epi32(all, _mm512_mullo_epi32(colour, multiplier), 32 - memo_slot_bits);
    // An entry's two words are gathered as one: half the elements of gathering each word.
    const __m512i low_entries = _mm512_mask_i32gather_epi64(
        zero, 0xff, _mm512_maskz_extracti64x4_epi64(0xf, slot, 0), entries, 8);
    const __m512i high_entries = _mm512_mask_i32gather_epi64(
        zero, 0xff, _mm512_maskz_extracti64x4_epi64(0xf, slot, 1), entries, 8);
    const __m512i tag = _mm512_permutex2var_epi32(low_entries, even_words, high_entries);
    _mm512_storeu_si512(results + j,
                        _mm512_permutex2var_epi32(low_entries, odd_words, high_entries));
    const __mmask16 unknown_lanes =
        _mm512_mask_cmpneq_epi32_mask(valid, tag, _mm512_or_si512(colour, filled));
    _mm512_storeu_si512(unknown + missing, _mm512_maskz_compress_epi32(unknown_lanes, colour));
    const __m512i index = _mm512_add_epi32(first_lanes, _mm512_set1_epi32(j));
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(unknown_at + missing),
        _mm512_maskz_cvtepi32_epi16(all, _mm512_maskz_compress_epi32(unknown_lanes, index)));
    missing += count_set(unknown_lanes);
  }
#elif defined(__AVX2__)
  const __m256i multiplier = _mm256_set1_epi32(static_cast<int>(memo_hash_multiplier));
  const __m256i filled = _mm256_set1_epi32(static_cast<int>(memo_filled_bit));
  const __m256i first_lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const auto* slots = reinterpret_cast<const long long*>(entries);
  for (int j = 0; j < distinct; j += 8) {
    const uint32_t valid = distinct - j >= 8 ? 0xffu : (1u << (distinct - j)) - 1;
    const __m256i colour = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours + j));
    const __m256i slot =
        _mm256_srli_epi32(_mm256_mullo_epi32(colour, multiplier), 32 - memo_slot_bits);
    // An entry's two words are gathered as one: half the elements of gathering each word. A
    // 128-bit lane then holds two entries of each half: the tags are its even words, the
    // results its odd ones, put back in order across the lanes.
    const __m256 low_entries =
        _mm256_castsi256_ps(_mm256_i32gather_epi64(slots, _mm256_castsi256_si128(slot), 8));
    const __m256 high_entries =
        _mm256_castsi256_ps(_mm256_i32gather_epi64(slots, _mm256_extracti128_si256(slot, 1), 8));
    const __m256i tag = _mm256_permute4x64_epi64(
        _mm256_castps_si256(_mm256_shuffle_ps(low_entries, high_entries, 0x88)), 0xd8);
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(results + j),
        _mm256_permute4x64_epi64(
            _mm256_castps_si256(_mm256_shuffle_ps(low_entries, high_entries, 0xdd)), 0xd8));
    const __m256i known = _mm256_cmpeq_epi32(tag, _mm256_or_si256(colour, filled));
    const uint32_t unknown_lanes =
        ~static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(known))) & valid;
    const __m256i order = lane_order(compress_order.order[unknown_lanes]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(unknown + missing),
                        _mm256_permutevar8x32_epi32(colour, order));
    const __m256i index =
        _mm256_permutevar8x32_epi32(_mm256_add_epi32(first_lanes, _mm256_set1_epi32(j)), order);
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(unknown_at + missing),
        _mm_packus_epi32(_mm256_castsi256_si128(index), _mm256_extracti128_si256(index, 1)));
    missing += count_set(unknown_lanes);
  }
#else
  // Without a branch: every colour and its index are stored, and kept only when it is unknown.
  for (int j = 0; j < distinct; ++j) {
    const uint32_t colour = colours[j];
    const size_t slot = (colour * memo_hash_multiplier) >> (32 - memo_slot_bits);
    const uint32_t* entry = entries + 2 * slot;
    results[j] = entry[1];  // overwritten by remember() when unknown
    unknown[missing] = colour;
    unknown_at[missing] = static_cast<uint16_t>(j);
    missing += entry[0] != (colour | memo_filled_bit);
  }
#endif
  return missing;
}

// The memo's new entries, 8 a scatter on AVX-512: a scatter writes its lanes in lane order, so
// two colours of one slot leave the later one, as the loop does.
COLORPHRASE_KERNEL void remember_memo(uint32_t* entries, const uint32_t* unknown,
                                      const uint16_t* unknown_at, const uint32_t* computed,
                                      int missing, uint32_t* results) {
  int k = 0;
#if defined(__AVX512F__)
  const __m256i multiplier = _mm256_set1_epi32(static_cast<int>(memo_hash_multiplier));
  const __m256i filled = _mm256_set1_epi32(static_cast<int>(memo_filled_bit));
  // The pairs of tag and result come out of the unpacks as entries 0 1 4 5 2 3 6 7.
  const __m512i in_order = _mm512_setr_epi64(0, 1, 4, 5, 2, 3, 6, 7);
  for (; k + 8 <= missing; k += 8) {
    const __m256i colour = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(unknown + k));
    const __m256i result = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(computed + k));
    const __m256i slot =
        _mm256_srli_epi32(_mm256_mullo_epi32(colour, multiplier), 32 - memo_slot_bits);
    const __m256i tag = _mm256_or_si256(colour, filled);
    const __m512i pairs =
        _mm512_maskz_inserti64x4(0xff, _mm512_castsi256_si512(_mm256_unpacklo_epi32(tag, result)),
                                 _mm256_unpackhi_epi32(tag, result), 1);
    _mm512_i32scatter_epi64(entries, slot, _mm512_maskz_permutexvar_epi64(0xff, in_order, pairs),
                            8);
    for (int j = k; j < k + 8; ++j) results[unknown_at[j]] = computed[j];
  }
#endif
  for (; k < missing; ++k) {
    const size_t slot = (unknown[k] * memo_hash_multiplier) >> (32 - memo_slot_bits);
    entries[2 * slot] = unknown[k] | memo_filled_bit;
    entries[2 * slot + 1] = computed[k];
    results[unknown_at[k]] = computed[k];
  }
}

}  // namespace
COLORPHRASE_ISA_SCOPE_END

extern const batch_kernel_set COLORPHRASE_PASTE(COLORPHRASE_ISA, _kernels){
    instruction_set::COLORPHRASE_ISA,
    COLORPHRASE_STRING(COLORPHRASE_ISA),
    run_batch,
    find_batch_functions,
    slots_consecutive,
    slots_in_planes,
    look_up_memo,
    remember_memo,
    read_kept_interleaved,
    read_kept_planar,
    read_kept_slots<slots_consecutive>,
    layout_kernel_functions};

}  // namespace colorphrase
