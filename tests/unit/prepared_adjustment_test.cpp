// SPDX-License-Identifier: Apache-2.0
// The prepared adjustment gives exactly the bytes of the per-call functions on every call,
// the first (colours computed) and the later ones (colours kept), whatever the stages, the
// layout and the instruction set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "colorphrase/colorphrase.h"
#include "guard_page.h"
#include "pipeline/kept_colour_index.h"
#include "pipeline/process_pass.h"
#include "test_random.h"

namespace colorphrase {
namespace {

using random_source = test_support::test_random;

const float mimic[19] = {0.3f, 0.9f, 0.1f, 0.1f, 0.1f, 0.8f, 0.2f, 0.1f, 0.2f, 0.9f,
                         0.1f, 0.8f, 0.9f, 0.9f, 0.2f, 0.8f, 0.9f, 0.8f, 0.1f};
const float tone[6] = {0.2f, 0.3f, -0.4f, 0.1f, 0.0f, -0.2f};

struct scenario {
  const char* name;
  const float* mimic;
  const float* tone;
  const char* text;  // nullptr: no text pointer at all
};

const scenario scenarios[] = {
    {"all stages", mimic, tone,
     "Make dark reds a lot more vivid. make all colors except skin tones slightly less cool. "
     "Make vivid yellows a lot more zippy. Make moderate oranges more lively."},
    {"one rule", nullptr, nullptr, "Make light blues more cyan."},
    {"text that stops", nullptr, tone, "Make colors completely contrasty. Make the reds vivid."},
    {"tone only", nullptr, tone, nullptr},
    {"mimic only", mimic, nullptr, ""},
    {"nothing", nullptr, nullptr, nullptr},
};

// Pixels as on photographs: runs of one colour, and colours that come back rows later.
std::vector<uint8_t> picture(size_t bytes, uint64_t seed) {
  random_source rng{seed};
  std::vector<uint8_t> out(bytes);
  for (size_t i = 0; i < bytes; ++i) {
    const uint32_t pick = rng.below(4);
    out[i] = i >= 3 && pick == 0    ? out[i - 3]
             : i >= 96 && pick == 1 ? out[i - 96]
                                    : static_cast<uint8_t>(rng.below(256));
  }
  return out;
}

// Rows as process_rgb8 takes them, over one buffer: where the source and destination rows
// start in it and their strides.
struct row_case {
  const char* name;
  size_t source_at, destination_at;
  ptrdiff_t source_stride, destination_stride;
};

constexpr uint32_t width = 53, height = 31;
constexpr size_t padded = 3 * width + 7;
constexpr size_t buffer_bytes = 2 * padded * height + 64;

const row_case row_cases[] = {
    {"separate padded rows", 0, padded* height, padded, padded},
    {"in place", 0, 0, padded, padded},
    {"bottom-up into top-down", padded*(height - 1), padded* height, -ptrdiff_t{padded}, padded},
    {"destination one pixel ahead", 0, 3, padded, padded},  // each pixel reads an earlier write
    {"repeated source row", 0, padded* height, 0, padded},
};

std::vector<uint8_t> rows_by_call(const row_case& c, const scenario& s, const char** text_out) {
  std::vector<uint8_t> buffer = picture(buffer_bytes, 7);
  const char* text = s.text;
  process_rgb8(buffer.data() + c.source_at, static_cast<size_t>(c.source_stride),
               buffer.data() + c.destination_at, static_cast<size_t>(c.destination_stride), width,
               height, s.mimic, s.tone, s.text == nullptr ? nullptr : &text);
  *text_out = text;
  return buffer;
}

TEST(PreparedAdjustment, RowsGiveTheBytesOfProcessRgb8OnEveryCall) {
  for (const scenario& s : scenarios) {
    const char* text = s.text;
    colorphrase_adjustment* adjustment =
        colorphrase_adjustment_new(s.mimic, s.tone, s.text == nullptr ? nullptr : &text);
    ASSERT_NE(adjustment, nullptr);
    for (const row_case& c : row_cases) {
      const char* expected_text = nullptr;
      const std::vector<uint8_t> expected = rows_by_call(c, s, &expected_text);
      EXPECT_EQ(text, expected_text) << s.name;
      // The first call computes the colours, the later ones find them kept.
      for (int call = 0; call < 3; ++call) {
        std::vector<uint8_t> buffer = picture(buffer_bytes, 7);
        colorphrase_adjustment_process_rgb8(
            adjustment, buffer.data() + c.source_at, static_cast<size_t>(c.source_stride),
            buffer.data() + c.destination_at, static_cast<size_t>(c.destination_stride), width,
            height);
        ASSERT_EQ(buffer, expected) << s.name << ", " << c.name << ", call " << call;
      }
    }
    colorphrase_adjustment_free(adjustment);
  }
}

// Pointer slots over one buffer: planar, interleaved into another region, rows with skipped
// slots, and slots that name samples at random (pixels reading what others write).
enum class slots { planar, interleaved, rows_with_skip, scattered };

struct slot_trial {
  std::vector<uint8_t> samples;
  std::vector<unsigned char*> source, destination;
  int32_t pixel_step = 3;
  uint32_t row_length = 0;
  int32_t row_skip = 0;
};

constexpr uint32_t slot_pixels = 3000;

slot_trial make_slots(slots kind) {
  slot_trial t;
  t.samples = picture(size_t{8} * slot_pixels, 11);
  random_source rng{5};
  const size_t slot_count = size_t{5} * slot_pixels;
  for (size_t s = 0; s < slot_count; ++s) {
    size_t from = s, to = s;
    switch (kind) {
      case slots::planar:
        from = to = (s % 3) * slot_pixels + (s / 3) % slot_pixels;
        break;
      case slots::interleaved:
        to = s + size_t{4} * slot_pixels;
        break;
      case slots::rows_with_skip:
        break;
      case slots::scattered:
        from = rng.below(600);
        to = rng.below(600);
        break;
    }
    t.source.push_back(&t.samples[from]);
    t.destination.push_back(&t.samples[to]);
  }
  if (kind == slots::rows_with_skip) {
    t.pixel_step = 4;
    t.row_length = 41;
    t.row_skip = 3;
  }
  return t;
}

TEST(PreparedAdjustment, PointerSlotsGiveTheBytesOfProcessMimicDataOnEveryCall) {
  for (const scenario& s : scenarios) {
    const char* text = s.text;
    colorphrase_adjustment* adjustment =
        colorphrase_adjustment_new(s.mimic, s.tone, s.text == nullptr ? nullptr : &text);
    ASSERT_NE(adjustment, nullptr);
    for (const slots kind :
         {slots::planar, slots::interleaved, slots::rows_with_skip, slots::scattered}) {
      slot_trial expected = make_slots(kind);
      const char* expected_text = s.text;
      process_mimic_data(expected.source.data(), expected.destination.data(), expected.pixel_step,
                         slot_pixels, expected.row_length, expected.row_skip, s.mimic, s.tone,
                         s.text == nullptr ? nullptr : &expected_text);
      EXPECT_EQ(text, expected_text) << s.name;
      for (int call = 0; call < 3; ++call) {
        slot_trial t = make_slots(kind);
        colorphrase_adjustment_process(adjustment, t.source.data(), t.destination.data(),
                                       t.pixel_step, slot_pixels, t.row_length, t.row_skip);
        ASSERT_EQ(t.samples, expected.samples)
            << s.name << ", layout " << static_cast<int>(kind) << ", call " << call;
      }
    }
    colorphrase_adjustment_free(adjustment);
  }
}

// The kept colours of every instruction set give the one-pixel pass's bytes: a band of many
// colours computed, then the same colours in another order read back from what was kept.
TEST(PreparedAdjustment, KeptColoursOfEverySetMatchTheOnePixelPass) {
  const scenario& s = scenarios[0];
  constexpr uint32_t band_width = 4096, band_rows = 16;
  constexpr size_t band_stride = size_t{3} * band_width;
  std::vector<uint8_t> first = picture(band_stride * band_rows, 21);
  // The second band: the first one's pixels shuffled, and some new ones.
  std::vector<uint8_t> second = first;
  random_source rng{22};
  for (size_t p = second.size() / 3 - 1; p > 0; --p) {
    const size_t q = rng.below(static_cast<uint32_t>(p + 1));
    for (int c = 0; c < 3; ++c) std::swap(second[3 * p + c], second[3 * q + c]);
  }
  for (size_t i = 0; i < second.size(); i += 17) second[i] = static_cast<uint8_t>(rng.below(256));

  const auto by_one_pixel = [&](std::vector<uint8_t> band) {
    const char* text = s.text;
    const prepared_pass one_at_a_time(s.mimic, s.tone, &text, nullptr);
    run_rows(band.data(), band_stride, band.data(), band_stride, band_width, band_rows,
             one_at_a_time);
    return band;
  };
  const std::vector<uint8_t> first_expected = by_one_pixel(first);
  const std::vector<uint8_t> second_expected = by_one_pixel(second);

  for (instruction_set isa :
       {instruction_set::baseline, instruction_set::avx2, instruction_set::avx512}) {
    if (!instruction_set_available(isa)) continue;
    const char* text = s.text;
    prepared_pass prepared(s.mimic, s.tone, &text, &kernels_for(isa));
    ASSERT_TRUE(prepared.keep_colours_across_calls()) << kernels_for(isa).name;
    for (const auto* band : {&first, &second, &first}) {
      std::vector<uint8_t> out(band->size());
      run_rows(band->data(), band_stride, out.data(), band_stride, band_width, band_rows, prepared);
      EXPECT_EQ(out, band == &second ? second_expected : first_expected) << kernels_for(isa).name;
    }
  }
}

// Kept colours are read per pixel block: a block with unknown colours among known ones, the
// last pixels of a call (read up to the end of the memory, which here ends at a guard page), in
// place, the destination behind the source, planes, and contiguous slots that stop being so at
// one pixel: its source or destination slots name its samples backwards, or from it on they name
// the pixels one earlier (the sweep that checks the slots as it reads must stop before it, at the
// start of a call, within or at the start of a run of its checks, or at a chunk's start, and
// leave the rest to the slot walk). Each case is run three times through one adjustment: colours
// computed, then new colours scattered among kept ones, then all kept.
enum class kept_layout {
  rows,
  rows_in_place,
  slots,
  slots_in_place,
  slots_behind,
  slots_source_backwards,
  slots_destination_backwards,
  slots_source_one_back,
  slots_destination_one_back,
  slots_in_place_source_one_back,
  planes,
  planes_in_place
};

struct kept_case {
  kept_layout layout;
  uint32_t pixels;
  uint32_t broken = 0;  // the pixel where the slots_*_backwards and *_one_back layouts break
};

class KeptColourBlocks : public test_support::GuardPageTest {
 protected:
  // Where a case's samples lie: the source ends at the guard; the destination is separate,
  // the source itself, or one pixel before it. Planes are red, green, blue one after another.
  struct placement {
    uint8_t* source;
    uint8_t* destination;
    size_t source_bytes;
  };

  placement place(const kept_case& c, std::vector<uint8_t>& separate) {
    const size_t bytes = size_t{3} * c.pixels;
    uint8_t* source = reinterpret_cast<uint8_t*>(base_) + page_ - bytes;
    separate.assign(bytes, 0x5a);
    switch (c.layout) {
      case kept_layout::rows_in_place:
      case kept_layout::slots_in_place:
      case kept_layout::slots_in_place_source_one_back:
      case kept_layout::planes_in_place:
        return {source, source, bytes};
      case kept_layout::slots_behind:
        return {source, source - 3, bytes};
      default:
        return {source, separate.data(), bytes};
    }
  }

  // The sample that channel `ch` of pixel k names where the slots break as `backwards` or
  // `one_back` say, otherwise `at_sample`.
  static size_t broken_sample(const kept_case& c, kept_layout backwards, kept_layout one_back,
                              uint32_t k, uint32_t ch, size_t at_sample) {
    if (c.layout == backwards && k == c.broken) return size_t{3} * k + 2 - ch;
    const bool in_place_one_back = c.layout == kept_layout::slots_in_place_source_one_back &&
                                   one_back == kept_layout::slots_source_one_back;
    if ((c.layout == one_back || in_place_one_back) && k >= c.broken) return at_sample - 3;
    return at_sample;
  }

  // One call over the placed samples.
  static void run(const kept_case& c, const placement& at, const prepared_pass& prepared) {
    const bool planar = c.layout == kept_layout::planes || c.layout == kept_layout::planes_in_place;
    if (c.layout == kept_layout::rows || c.layout == kept_layout::rows_in_place) {
      run_rows(at.source, at.source_bytes, at.destination, at.source_bytes, c.pixels, 1, prepared);
      return;
    }
    std::vector<unsigned char*> from, to;
    for (uint32_t k = 0; k < c.pixels; ++k)
      for (uint32_t ch = 0; ch < 3; ++ch) {
        const size_t at_sample = planar ? size_t{ch} * c.pixels + k : size_t{3} * k + ch;
        from.push_back(at.source + broken_sample(c, kept_layout::slots_source_backwards,
                                                 kept_layout::slots_source_one_back, k, ch,
                                                 at_sample));
        to.push_back(at.destination + broken_sample(c, kept_layout::slots_destination_backwards,
                                                    kept_layout::slots_destination_one_back, k, ch,
                                                    at_sample));
      }
    run_pass({from.data(), to.data(), 3, c.pixels, 0, 0}, prepared);
  }
};

TEST_F(KeptColourBlocks, GiveTheOnePixelBytes) {
  const kept_case cases[] = {
      {kept_layout::rows, 1},
      {kept_layout::rows, 7},
      {kept_layout::rows, 15},
      {kept_layout::rows, 16},
      {kept_layout::rows, 17},
      {kept_layout::rows, 21},
      {kept_layout::rows, 22},
      {kept_layout::rows, 23},
      {kept_layout::rows, 33},
      {kept_layout::rows, 1100},
      {kept_layout::rows_in_place, 16},
      {kept_layout::rows_in_place, 22},
      {kept_layout::rows_in_place, 1100},
      {kept_layout::slots, 17},
      {kept_layout::slots, 1100},
      {kept_layout::slots_in_place, 23},
      {kept_layout::slots_behind, 22},
      {kept_layout::slots_behind, 1100},
      {kept_layout::slots_source_backwards, 1100, 5},
      {kept_layout::slots_source_backwards, 1100, 300},
      {kept_layout::slots_destination_backwards, 1100, 1099},
      {kept_layout::slots_source_one_back, 1100, 512},
      {kept_layout::slots_source_one_back, 1100, 700},
      {kept_layout::slots_source_one_back, 1100, 1024},
      {kept_layout::slots_destination_one_back, 1100, 300},
      {kept_layout::slots_destination_one_back, 1100, 1024},
      {kept_layout::slots_in_place_source_one_back, 1100, 1024},
      {kept_layout::planes, 15},
      {kept_layout::planes, 16},
      {kept_layout::planes, 17},
      {kept_layout::planes, 1100},
      {kept_layout::planes_in_place, 31},
  };
  const scenario& s = scenarios[0];
  for (instruction_set isa :
       {instruction_set::baseline, instruction_set::avx2, instruction_set::avx512}) {
    if (!instruction_set_available(isa)) continue;
    for (const kept_case& c : cases) {
      const char* text = s.text;
      prepared_pass prepared(s.mimic, s.tone, &text, &kernels_for(isa));
      ASSERT_TRUE(prepared.keep_colours_across_calls());
      const char* one_text = s.text;
      const prepared_pass one_at_a_time(s.mimic, s.tone, &one_text, nullptr);
      // The first call's colours have an even red; the second call puts colours with an odd
      // red, unknown so far, in the middle and at the ends of blocks, some of them twice.
      const std::vector<uint8_t> first = [&] {
        std::vector<uint8_t> v = picture(size_t{3} * c.pixels, 31 + c.pixels);
        for (size_t i = 0; i < v.size(); i += 3) v[i] &= 0xfe;
        return v;
      }();
      std::vector<uint8_t> second = first;
      for (size_t k = 0; k < c.pixels; ++k)
        if (k % 16 == 7 || k % 16 == 15 || k % 37 == 0 || k + 1 == c.pixels) {
          second[3 * k] = static_cast<uint8_t>(1 + 2 * (k % 5));
          second[3 * k + 1] = static_cast<uint8_t>(k % 3);
        }
      const std::vector<uint8_t>* const calls[] = {&first, &second, &second};
      for (const std::vector<uint8_t>* input : calls) {
        std::vector<uint8_t> expected_separate, separate;
        const placement at = place(c, separate);
        std::copy(input->begin(), input->end(), at.source);
        // The same placement in a copy of the page, for the one-pixel pass.
        std::vector<uint8_t> expected_page(base_, base_ + page_);
        placement expected_at = place(c, expected_separate);
        const ptrdiff_t to_destination = at.destination - at.source;
        expected_at.source = expected_page.data() + (reinterpret_cast<char*>(at.source) - base_);
        if (at.destination != separate.data())
          expected_at.destination = expected_at.source + to_destination;
        run(c, expected_at, one_at_a_time);
        run(c, at, prepared);
        EXPECT_TRUE(std::equal(expected_page.begin(), expected_page.end(),
                               reinterpret_cast<const uint8_t*>(base_)) &&
                    separate == expected_separate)
            << kernels_for(isa).name << ", layout " << static_cast<int>(c.layout) << ", "
            << c.pixels << " pixels, call " << (input == &first ? 1 : 2);
      }
    }
  }
}

// Each colour has a word of its own in the kept colours: the index is a permutation of the
// 2^24 colours, so that no colour is ever taken for another.
TEST(KeptColourIndex, GivesEveryColourAWordOfItsOwn) {
  std::vector<bool> taken(kept_colour_words);
  for (uint32_t colour = 0; colour < kept_colour_words; ++colour) {
    const uint32_t index = kept_colour_index(colour);
    ASSERT_LT(index, kept_colour_words) << colour;
    ASSERT_FALSE(taken[index]) << colour;
    taken[index] = true;
  }
}

// The host may change or free its inputs once the adjustment is made.
TEST(PreparedAdjustment, InputsAreCopiedWhenMade) {
  float host_mimic[19], host_tone[6];
  std::copy(std::begin(mimic), std::end(mimic), host_mimic);
  std::copy(std::begin(tone), std::end(tone), host_tone);
  std::string host_text = "Make dark reds a lot more vivid.";
  const char* text = host_text.c_str();
  colorphrase_adjustment* adjustment = colorphrase_adjustment_new(host_mimic, host_tone, &text);
  ASSERT_NE(adjustment, nullptr);
  EXPECT_EQ(text, nullptr);
  std::fill(std::begin(host_mimic), std::end(host_mimic), 0.0f);
  std::fill(std::begin(host_tone), std::end(host_tone), 0.9f);
  host_text.assign(host_text.size(), 'x');

  std::vector<uint8_t> expected = picture(size_t{3} * 400, 3), actual = expected;
  const char* original = "Make dark reds a lot more vivid.";
  process_rgb8(expected.data(), 0, expected.data(), 0, 400, 1, mimic, tone, &original);
  colorphrase_adjustment_process_rgb8(adjustment, actual.data(), 0, actual.data(), 0, 400, 1);
  EXPECT_EQ(actual, expected);
  colorphrase_adjustment_free(adjustment);
}

TEST(PreparedAdjustment, NoAdjustmentTouchesNothing) {
  std::vector<uint8_t> row = picture(30, 4);
  const std::vector<uint8_t> before = row;
  std::vector<unsigned char*> slot_pointers(row.size());
  for (size_t i = 0; i < row.size(); ++i) slot_pointers[i] = &row[i];
  colorphrase_adjustment_process_rgb8(nullptr, row.data(), 30, row.data(), 30, 10, 1);
  colorphrase_adjustment_process(nullptr, slot_pointers.data(), slot_pointers.data(), 3, 10, 0, 0);
  EXPECT_EQ(row, before);
  colorphrase_adjustment_free(nullptr);
}

}  // namespace
}  // namespace colorphrase
