// SPDX-License-Identifier: Apache-2.0
// The batch pass on every instruction set this machine has gives the bytes of the one-pixel
// pass, whatever the layout, stages and text.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "colorphrase/colorphrase.h"
#include "guard_page.h"
#include "pipeline/pass_sizes.h"
#include "pipeline/process_pass.h"
#include "test_random.h"

namespace colorphrase {
namespace {

using random_source = test_support::test_random;

// Every qualifier function and both operator families, and a rule at every position that the
// runaway check looks at.
const char* const texts[] = {
    "Make dark reds a lot more vivid. make all colors except skin tones slightly less cool.",
    "Make light blues more cyan. Make medium greens less colorful. Make vivid yellows a lot more "
    "zippy. Make pale grays completely white. Make moderate oranges more lively. Make non "
    "skintones slightly more flat. Make strong purples considerably more sunny. Make very-dark "
    "browns a little less foggy.",
    "Make colors completely contrasty. Make colors completely lively. Make colors completely "
    "vivid. Make colors completely zippy. Make colors completely red. Make colors a lot less "
    "dark. Make colors a lot more cloudy. Make colors completely sedate.",
    "Make brilliant pinks more hazy. Make very-light sky blues less strong. Make medium-dark "
    "foliage greens more bright. Make medium-light magentas less dull. Make very-deep blacks "
    "more warm. Make very-pale whites less pink.",
    "",
};

// The interleaved layouts whose slots name consecutive samples (destination behind the source,
// or in place in rows) run as contiguous pixels; `one_stray_slot` breaks that at one slot.
// Planar slots run by plane unless a pixel could read an earlier one's write: `planar_ahead`
// writes each sample where the next pixel reads, `planar_behind` one sample back, where a write
// to the green plane meets the red plane's last read.
enum class layout {
  interleaved,
  planar_in_place,
  planar_ahead,
  planar_behind,
  reversed,
  scattered_aliases,
  rows_with_skip,
  interleaved_behind,
  in_place_rows,
  one_stray_slot
};

// Every pointer in `source` and `destination` aims into this object's own `samples`, and `at` aims
// into the two pointer arrays. Moving a trial keeps these links, because a moved vector keeps its
// buffer. A plain copy still points into the original, which is why `run` rebases its copy before
// using it.
struct trial {
  std::vector<uint8_t> samples;
  std::vector<unsigned char*> source, destination;
  pass_addressing at{};
};

trial make_trial(random_source& rng, layout kind, uint32_t pixels) {
  trial t;
  const bool skips_slots = kind == layout::rows_with_skip || kind == layout::in_place_rows;
  const size_t slots_per_pixel = skips_slots ? 5 : 3;
  const size_t sample_count = kind == layout::scattered_aliases ? 48 : slots_per_pixel * pixels + 8;
  t.samples.resize(sample_count);
  for (size_t i = 0; i < sample_count; ++i) {
    // Runs of repeated colours, as on printed pages.
    t.samples[i] = (i >= 3 && rng.below(3) == 0) ? t.samples[i - 3] : uint8_t(rng.below(256));
  }
  const size_t slot_count = slots_per_pixel * pixels + 16;
  t.source.resize(slot_count);
  t.destination.resize(slot_count);
  for (size_t s = 0; s < slot_count; ++s) {
    size_t sample = s % sample_count;
    size_t target = sample;
    switch (kind) {
      case layout::interleaved:
        target = (sample + 3) % sample_count;  // a separate region of the same buffer
        break;
      case layout::planar_in_place:
      case layout::planar_ahead:
      case layout::planar_behind:
        sample = (s % 3) * pixels + (s / 3) % (pixels > 0 ? pixels : 1);
        if (sample >= sample_count) sample %= sample_count;
        target = sample;
        if (kind == layout::planar_ahead) target = sample + 1;
        if (kind == layout::planar_behind) ++sample;
        break;
      case layout::reversed:
        sample = (sample_count - 1 - s % sample_count);
        target = sample;
        break;
      case layout::scattered_aliases:
        sample = rng.below(static_cast<uint32_t>(sample_count));
        target = rng.below(static_cast<uint32_t>(sample_count));
        break;
      case layout::interleaved_behind:
        sample = (s + 3) % sample_count;  // each pixel writes where the one before it was read
        target = s % sample_count;
        break;
      case layout::rows_with_skip:
      case layout::in_place_rows:
      case layout::one_stray_slot:
        break;
    }
    t.source[s] = &t.samples[sample];
    t.destination[s] = &t.samples[target];
  }
  t.at = {t.source.data(), t.destination.data(), 3, pixels, 0, 0};
  if (kind == layout::rows_with_skip) {
    t.at.pixel_step = 4;  // a fourth slot per pixel that the pass never names
    t.at.row_length = 7;
    t.at.row_skip = 2;
  }
  if (kind == layout::in_place_rows) {
    t.at.row_length = 37;
    t.at.row_skip = 3;  // each row leaves one pixel's slots unnamed
  }
  if (kind == layout::one_stray_slot && pixels > 0)
    t.source[rng.below(3 * pixels)] = &t.samples[rng.below(static_cast<uint32_t>(sample_count))];
  return t;
}

// Runs one pass over a private copy of the trial and returns the resulting samples. Null `kernels`
// selects the one-pixel pass that serves as reference. `shape` is never modified, so the same
// trial can be run again for each instruction set from identical input.
std::vector<uint8_t> run(const trial& shape, const float* mimic, const float* tone,
                         const char* text, const batch_kernel_set* kernels) {
  trial t = shape;  // copies the samples; pointers must be rebased
  // A pointer's distance from the start of the old samples is its index, and the same index is
  // applied to the copied buffer. Aliasing between slots therefore survives the copy.
  for (size_t s = 0; s < t.source.size(); ++s) {
    t.source[s] = t.samples.data() + (shape.source[s] - shape.samples.data());
    t.destination[s] = t.samples.data() + (shape.destination[s] - shape.samples.data());
  }
  // Until these two assignments `at` still refers to the slot arrays of `shape`, and the pass
  // would write into the caller's samples.
  t.at.source = t.source.data();
  t.at.destination = t.destination.data();
  const char* host_text = text;
  const prepared_pass prepared(mimic, tone, &host_text, kernels);
  // Without this check, a fall back to the one-pixel pass would compare that pass with itself and
  // the test would succeed without exercising the kernels.
  if (kernels != nullptr) {
    EXPECT_EQ(prepared.kernels(), kernels) << "batch path not taken";
  }
  run_pass(t.at, prepared);
  // The whole buffer is returned, including samples that no slot names, so a stray write shows up
  // as a difference too.
  return t.samples;
}

// Kernels are requested only for instruction sets reported as available, so callers can run every
// returned entry. The pointers refer to what `kernels_for` returns by reference; nothing is owned
// here.
std::vector<const batch_kernel_set*> available_sets() {
  std::vector<const batch_kernel_set*> sets;
  for (instruction_set isa :
       {instruction_set::baseline, instruction_set::avx2, instruction_set::avx512})
    if (instruction_set_available(isa)) sets.push_back(&kernels_for(isa));
  return sets;
}

struct processor_sets {
  bool avx2 = false, avx512 = false;
};

// AVX-512 counts as present only when all four of its listed feature groups are, so a processor
// with the foundation alone reports false. On targets other than x86-64 both flags stay false,
// which also turns off the CI expectations below.
processor_sets processor_has() {
  processor_sets has;
#if defined(__x86_64__)
  has.avx2 = __builtin_cpu_supports("avx2");
  has.avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
#endif
  return has;
}

// Says which kernels this run compares, and in CI fails when the processor could run the AVX2
// or AVX-512 kernel but the build left it out: the checking builds must check every set.
TEST(BatchEquivalence, RunsEveryInstructionSetTheProcessorHas) {
  std::string ran;
  for (const batch_kernel_set* set : available_sets())
    ran += std::string(ran.empty() ? "" : ", ") + set->name;
  const processor_sets has = processor_has();
  std::printf(
      "instruction sets compared with the one-pixel pass: %s (processor: avx2 %s, avx512 %s)\n",
      ran.c_str(), has.avx2 ? "yes" : "no", has.avx512 ? "yes" : "no");
  const char* ci = std::getenv("CI");
  // Only the exact value "true" enables the build checks; with `CI` unset or set to "1" the test
  // just prints its line and passes.
  if (ci == nullptr || std::string(ci) != "true") return;
  if (has.avx2) {
    EXPECT_TRUE(instruction_set_built(instruction_set::avx2)) << "build lacks the AVX2 kernel";
  }
  if (has.avx512) {
    EXPECT_TRUE(instruction_set_built(instruction_set::avx512)) << "build lacks the AVX-512 kernel";
  }
}

TEST(BatchEquivalence, EveryLayoutStageAndInstructionSet) {
  random_source rng{12345};
  const layout kinds[] = {layout::interleaved,    layout::planar_in_place,
                          layout::planar_ahead,   layout::planar_behind,
                          layout::reversed,       layout::scattered_aliases,
                          layout::rows_with_skip, layout::interleaved_behind,
                          layout::in_place_rows,  layout::one_stray_slot};
  for (int round = 0; round < 96; ++round) {
    float mimic[19], tone[6];
    mimic[0] = rng.between(-1.2f, 1.2f);
    for (int i = 1; i < 19; ++i) mimic[i] = rng.between(-0.3f, 1.3f);
    for (float& v : tone) v = rng.between(-1.0f, 1.5f);
    const bool with_mimic = rng.below(2) == 0, with_tone = rng.below(2) == 0;
    const char* text = rng.below(5) == 0 ? nullptr : texts[rng.below(std::size(texts))];
    const layout kind = kinds[round % std::size(kinds)];
    // Some calls span several blocks of consecutive slots.
    const uint32_t pixels = rng.below(3) == 0   ? rng.below(20)
                            : rng.below(4) == 0 ? 4000 + rng.below(6000)
                                                : 200 + rng.below(2000);
    const trial t = make_trial(rng, kind, pixels);

    const float* m = with_mimic ? mimic : nullptr;
    const float* s = with_tone ? tone : nullptr;
    const std::vector<uint8_t> expected = run(t, m, s, text, nullptr);
    for (const batch_kernel_set* set : available_sets())
      ASSERT_EQ(run(t, m, s, text, set), expected)
          << "round " << round << " layout " << int(kind) << " set " << set->name << " text "
          << (text ? text : "(none)") << " mimic " << with_mimic << " tone " << with_tone;
  }
}

TEST(BatchEquivalence, EveryColourOfTheCubeSampled) {
  // Every 7th colour of the whole cube through the densest text, no repeats to reuse.
  std::vector<uint8_t> colours;
  // Step 7 shares no factor with 256, so the low byte still passes through all its values. For
  // example c = 700 gives the colour 0, 2, 188.
  for (uint32_t c = 0; c < (1u << 24); c += 7)
    colours.insert(colours.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  const uint32_t pixels = static_cast<uint32_t>(colours.size() / 3);
  const float tone[6] = {0.1f, 0.2f, 0.3f, 0.1f, 0.0f, -0.1f};
  auto run_rows_with = [&](const batch_kernel_set* kernels) {
    std::vector<uint8_t> out(colours.size());
    const char* text = texts[1];
    const prepared_pass prepared(nullptr, tone, &text, kernels);
    // The colours form a single row, so both strides are just the row's byte length.
    run_rows(colours.data(), 3 * size_t{pixels}, out.data(), 3 * size_t{pixels}, pixels, 1,
             prepared);
    return out;
  };
  const std::vector<uint8_t> expected = run_rows_with(nullptr);
  for (const batch_kernel_set* set : available_sets())
    EXPECT_TRUE(run_rows_with(set) == expected) << set->name;
}

TEST(ContiguousEntry, SameBytesAsThePointerSlots) {
  constexpr uint32_t width = 37, height = 11;
  // 111 bytes of pixels plus 5 of padding make a stride of 116, so row 1 starts at byte 116.
  constexpr size_t stride = 3 * width + 5;  // padded rows
  std::vector<uint8_t> image(stride * height);
  random_source rng{99};
  // Padding gets random values too, so a write into it during the in-place run would very likely
  // change it and fail the final comparison.
  for (uint8_t& v : image) v = uint8_t(rng.below(256));
  const float tone[6] = {0.3f, -0.2f, 0.4f, 0, 0.1f, 0};
  const char* const text = texts[0];

  std::vector<uint8_t> by_slots = image;
  std::vector<unsigned char*> slots;
  // Slots skip the padding, which lets the pointer call treat all 407 pixels as one run without
  // row settings.
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < 3 * width; ++x) slots.push_back(&by_slots[y * stride + x]);
  // Each call gets its own pointer variable because the call may change it: the last two
  // expectations require `process_rgb8` to leave it null.
  const char* t1 = text;
  process_mimic_data(slots.data(), slots.data(), 3, width * height, 0, 0, nullptr, tone, &t1);

  // Its padding starts at zero, unlike the image's, so this buffer is compared pixel byte by pixel
  // byte and not as a whole.
  std::vector<uint8_t> separate(image.size(), 0);
  const char* t2 = text;
  process_rgb8(image.data(), stride, separate.data(), stride, width, height, nullptr, tone, &t2);
  std::vector<uint8_t> in_place = image;
  const char* t3 = text;
  process_rgb8(in_place.data(), stride, in_place.data(), stride, width, height, nullptr, tone, &t3);

  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < 3 * width; ++x) {
      ASSERT_EQ(separate[y * stride + x], by_slots[y * stride + x]) << y << "," << x;
      ASSERT_EQ(in_place[y * stride + x], by_slots[y * stride + x]) << y << "," << x;
    }
  EXPECT_EQ(in_place, by_slots);  // padding untouched
  EXPECT_EQ(t2, nullptr);
  EXPECT_EQ(t3, nullptr);
}

// Printed pages are mostly long runs of one colour (paper, solid fills), which contiguous pixels
// take a block at a time: runs of every length, across chunk boundaries, separate and in place.
// Signed strides (bottom-up rows) and overlapping buffers: process_rgb8 writes exactly what
// process_mimic_data writes through slots naming the same samples.
TEST(ContiguousEntry, SignedStridesAndOverlapsGiveThePointerSlotsBytes) {
  constexpr uint32_t width = 29, height = 9;
  // The row length is signed so that it can be negated for bottom-up strides.
  constexpr std::ptrdiff_t row = std::ptrdiff_t{3} * width;
  // Offsets and strides are in bytes. With a stride of -81 and rows of 87 bytes, the last 6 bytes
  // of row 1 are the first 6 of row 0, already processed by then. In the reversed case, row 4
  // lands on itself, and rows 5 to 8 read what rows 3 to 0 wrote.
  struct layout_case {
    const char* name;
    std::ptrdiff_t source_offset, source_stride, destination_offset, destination_stride;
  };
  // Offsets are from the middle of one buffer, so that rows can go either way.
  const layout_case cases[] = {
      {"bottom-up, separate", 0, -row - 4, 4000, -row},
      {"bottom-up, in place", 0, -row, 0, -row},
      {"bottom-up source, top-down destination, overlapping", 0, -row, -row * 4, row},
      {"top-down source, bottom-up destination, overlapping", -row * 4, row, 0, -row},
      {"destination one pixel ahead, bottom-up", 0, -row, 3, -row},
      {"destination one pixel behind, bottom-up", 3, -row, 0, -row},
      {"rows overlapping in place", 0, -row + 6, 0, -row + 6},
      {"one row repeated, in place", 0, 0, 0, 0},
      {"top-down into bottom-up, same rows reversed", -row * (height - 1), row, 0, -row},
  };
  const float tone[6] = {0.3f, -0.2f, 0.4f, 0, 0.1f, 0};
  random_source rng{7};
  std::vector<uint8_t> memory(16384);
  for (uint8_t& v : memory) v = uint8_t(rng.below(256));
  // Starting halfway leaves 8192 bytes on either side, more than any case reaches.
  const std::ptrdiff_t middle = 8192;
  for (const layout_case& c : cases) {
    // Rules and tone, the other rules, and no stage at all (the copy).
    for (const char* text : {texts[0], texts[2], static_cast<const char*>(nullptr)}) {
      const float* tone_settings = text != nullptr ? tone : nullptr;
      std::vector<uint8_t> by_slots = memory;
      std::vector<unsigned char*> source, destination;
      for (uint32_t y = 0; y < height; ++y)
        for (std::ptrdiff_t x = 0; x < row; ++x) {
          // The slots spell out the same addresses that the strides describe, visited row by row,
          // so this run defines the expected result even where rows overlap.
          source.push_back(&by_slots[middle + c.source_offset + c.source_stride * y + x]);
          destination.push_back(
              &by_slots[middle + c.destination_offset + c.destination_stride * y + x]);
        }
      const char* t1 = text;
      process_mimic_data(source.data(), destination.data(), 3, width * height, 0, 0, nullptr,
                         tone_settings, text != nullptr ? &t1 : nullptr);

      std::vector<uint8_t> by_rows = memory;
      const char* t2 = text;
      // A negative stride converts to a huge `size_t`: -87 becomes SIZE_MAX - 86, and adding that
      // to an address wraps round to 87 bytes lower.
      process_rgb8(&by_rows[middle + c.source_offset], static_cast<size_t>(c.source_stride),
                   &by_rows[middle + c.destination_offset],
                   static_cast<size_t>(c.destination_stride), width, height, nullptr, tone_settings,
                   text != nullptr ? &t2 : nullptr);
      // All 16384 bytes are compared, so writes outside the described rows are caught as well.
      EXPECT_EQ(by_rows, by_slots) << c.name;
      EXPECT_EQ(t2, t1) << c.name;
    }
  }
}

TEST(ContiguousEntry, LongRunsGiveTheOnePixelBytes) {
  random_source rng{2024};
  std::vector<uint8_t> image;
  // Whole runs are appended, so the image may end somewhat beyond 60000 bytes, but its size stays
  // a multiple of three.
  while (image.size() < size_t{3} * 20000) {
    const uint8_t r = uint8_t(rng.below(256)), g = uint8_t(rng.below(256)),
                  b = uint8_t(rng.below(256));
    // A quarter of the runs are 1 to 3 pixels long and the rest 1 to 90, so run ends fall at many
    // different positions relative to any block size.
    const uint32_t run = rng.below(4) == 0 ? 1 + rng.below(3) : 1 + rng.below(90);
    for (uint32_t k = 0; k < run; ++k) image.insert(image.end(), {r, g, b});
  }
  const uint32_t pixels = static_cast<uint32_t>(image.size() / 3);
  const float tone[6] = {0.1f, 0.2f, 0.3f, 0.1f, 0.0f, -0.1f};

  // The reference reads `source` and writes `expected`, so no output can be read back as input.
  std::vector<uint8_t> expected = image, source = image;
  std::vector<unsigned char*> from, to;
  for (size_t i = 0; i < image.size(); ++i) {
    from.push_back(&source[i]);
    to.push_back(&expected[i]);
  }
  const char* text = texts[0];
  const prepared_pass one_at_a_time(nullptr, tone, &text, nullptr);
  run_pass({from.data(), to.data(), 3, pixels, 0, 0}, one_at_a_time);

  // Three routes are checked against the reference: rows into separate memory, rows in place, and
  // consecutive slots in place.
  std::vector<uint8_t> separate(image.size()), in_place = image, by_slots = image;
  const char* t1 = texts[0];
  process_rgb8(image.data(), image.size(), separate.data(), image.size(), pixels, 1, nullptr, tone,
               &t1);
  const char* t2 = texts[0];
  process_rgb8(in_place.data(), image.size(), in_place.data(), image.size(), pixels, 1, nullptr,
               tone, &t2);
  std::vector<unsigned char*> slots;
  slots.reserve(by_slots.size());
  for (uint8_t& v : by_slots) slots.push_back(&v);
  const char* t3 = texts[0];
  process_mimic_data(slots.data(), slots.data(), 3, pixels, 0, 0, nullptr, tone, &t3);
  EXPECT_TRUE(separate == expected);
  EXPECT_TRUE(in_place == expected);
  EXPECT_TRUE(by_slots == expected);
}

// Contiguous pixels are read and written a word at a time; at the end of the memory the last
// pixel must still be read and written within its own three bytes.
class EndingAtAGuardPage : public test_support::GuardPageTest {};

TEST_F(EndingAtAGuardPage, LastPixelsStayWithinTheirBytes) {
  constexpr uint32_t pixels = 1000;
  constexpr size_t bytes = size_t{3} * pixels;
  // A smaller page would put the start of the region before `base_`.
  ASSERT_LE(bytes, page_);
  // The region is placed so that its last byte is the one just before `base_ + page_`; touching
  // even one byte further leaves the page.
  uint8_t* const region = reinterpret_cast<uint8_t*>(base_) + page_ - bytes;
  random_source rng{7};
  std::vector<uint8_t> original(bytes);
  // About three bytes in four are 200, so many neighbouring pixels are equal and others break the
  // run.
  for (uint8_t& v : original) v = rng.below(4) == 0 ? uint8_t(rng.below(256)) : 200;
  const float tone[6] = {0.2f, 0.1f, 0.3f, 0, 0, 0.1f};

  // One pixel at a time, through slots into separate memory.
  std::vector<uint8_t> expected = original, source = original;
  std::vector<unsigned char*> from, to;
  for (size_t i = 0; i < bytes; ++i) {
    from.push_back(&source[i]);
    to.push_back(&expected[i]);
  }
  const char* text = texts[0];
  const prepared_pass one_at_a_time(nullptr, tone, &text, nullptr);
  run_pass({from.data(), to.data(), 3, pixels, 0, 0}, one_at_a_time);

  // In-place runs overwrite the region, so it must be restored before each call; otherwise the
  // next one would process already changed colours.
  auto reset = [&] { std::memcpy(region, original.data(), original.size()); };
  auto region_bytes = [&] { return std::vector<uint8_t>(region, region + bytes); };

  reset();
  const char* t1 = texts[0];
  process_rgb8(region, bytes, region, bytes, pixels, 1, nullptr, tone, &t1);
  EXPECT_EQ(region_bytes(), expected) << "contiguous, in place";

  reset();
  std::vector<uint8_t> separate(bytes);
  const char* t2 = texts[0];
  // Here only the reads end at the page boundary, while the in-place calls before and after also
  // write there.
  process_rgb8(region, bytes, separate.data(), bytes, pixels, 1, nullptr, tone, &t2);
  EXPECT_EQ(separate, expected) << "contiguous, from the end of memory";

  std::vector<unsigned char*> slots;
  for (size_t i = 0; i < bytes; ++i) slots.push_back(region + i);
  const char* t3 = texts[0];
  // The same boundary is reached through slots, which name consecutive bytes up to the last one of
  // the page.
  process_mimic_data(slots.data(), slots.data(), 3, pixels, 0, 0, nullptr, tone, &t3);
  EXPECT_EQ(region_bytes(), expected) << "consecutive slots, in place";
}

// Contiguous and planar pixels are collected and written a vector at a time, the last short
// vector by mask or by bytes: every set gives the one-pixel bytes at each count around a vector
// and a chunk, with the pixels ending where memory ends, in place, and with runs across chunks.
const char* const vector_text = "Make dark reds a lot more vivid. Make light blues more cyan.";
const float vector_tone[6] = {0.2f, 0.1f, 0.3f, 0, 0, 0.1f};

// Runs of one colour from 1 to 40 pixels, and one across each chunk boundary. The colours come
// from a small palette, so that a call's memo finds most of them.
std::vector<uint8_t> pixels_with_runs(uint32_t pixels, uint32_t seed) {
  test_support::test_random rng{seed};
  std::vector<uint8_t> samples;
  while (samples.size() < size_t{3} * pixels) {
    const uint32_t k = rng.below(97);
    const uint8_t r = uint8_t(k * 37), g = uint8_t(k * 91 + 5), b = uint8_t(k * 173 + 11);
    const size_t at = samples.size() / 3;
    const bool crosses = at % chunk_pixels > chunk_pixels - 20;
    const uint32_t run = crosses ? 40 : 1 + rng.below(rng.below(2) == 0 ? 3 : 40);
    for (uint32_t j = 0; j < run; ++j) samples.insert(samples.end(), {r, g, b});
  }
  samples.resize(size_t{3} * pixels);
  return samples;
}

// Slots naming `samples` as interleaved pixels or as three planes of `pixels` samples each.
std::vector<unsigned char*> slots_of(uint8_t* samples, uint32_t pixels, bool planar) {
  std::vector<unsigned char*> slots(size_t{3} * pixels);
  for (size_t k = 0; k < pixels; ++k)
    for (size_t c = 0; c < 3; ++c)
      slots[3 * k + c] = planar ? samples + c * pixels + k : samples + 3 * k + c;
  return slots;
}

// The one-pixel pass into separate memory: the bytes every set must give.
std::vector<uint8_t> expected_bytes(const std::vector<uint8_t>& samples, uint32_t pixels,
                                    bool planar) {
  std::vector<uint8_t> source = samples, out(samples.size());
  std::vector<unsigned char*> from = slots_of(source.data(), pixels, planar),
                              to = slots_of(out.data(), pixels, planar);
  const char* t = vector_text;
  const prepared_pass one_at_a_time(nullptr, vector_tone, &t, nullptr);
  run_pass({from.data(), to.data(), 3, pixels, 0, 0}, one_at_a_time);
  return out;
}

// In place on `region`, through slots (contiguous or planar) or as one row.
void run_in_place(uint8_t* region, uint32_t pixels, bool planar, bool as_row,
                  const batch_kernel_set* set) {
  const char* t = vector_text;
  const prepared_pass prepared(nullptr, vector_tone, &t, set);
  ASSERT_EQ(prepared.kernels(), set);
  if (as_row) {
    run_rows(region, size_t{3} * pixels, region, size_t{3} * pixels, pixels, 1, prepared);
    return;
  }
  std::vector<unsigned char*> slots = slots_of(region, pixels, planar);
  run_pass({slots.data(), slots.data(), 3, pixels, 0, 0}, prepared);
}

struct layout_case {
  const char* name;
  bool planar, as_row;
};
const layout_case layouts[] = {
    {"contiguous slots", false, false}, {"one row", false, true}, {"planar slots", true, false}};

// The pixels' last byte is the last readable one: a vector read or written past it faults.
TEST_F(EndingAtAGuardPage, EveryCountAroundAVectorStaysInItsBytes) {
  const uint32_t counts[] = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 23, 31, 32, 33, 1023, 1024, 1025};
  for (const uint32_t pixels : counts) {
    const size_t bytes = size_t{3} * pixels;
    ASSERT_LE(bytes, page_);
    uint8_t* const region = reinterpret_cast<uint8_t*>(base_) + page_ - bytes;
    const std::vector<uint8_t> samples = pixels_with_runs(pixels, pixels);
    for (const layout_case& l : layouts) {
      const std::vector<uint8_t> expected = expected_bytes(samples, pixels, l.planar);
      for (const batch_kernel_set* set : available_sets()) {
        std::memcpy(region, samples.data(), bytes);
        run_in_place(region, pixels, l.planar, l.as_row, set);
        EXPECT_EQ(std::vector<uint8_t>(region, region + bytes), expected)
            << l.name << ", " << pixels << " pixels, " << set->name;
      }
    }
  }
}

// Several chunks, with runs across their boundaries (a chunk's first pixels take the result of
// the chunk before), and a call large enough to use the memo.
TEST(LayoutKernels, RunsAcrossChunksAndTheMemoGiveTheOnePixelBytes) {
  const uint32_t counts[] = {3 * chunk_pixels + 5, memo_call_pixels + 2 * chunk_pixels + 9};
  for (const uint32_t pixels : counts) {
    const std::vector<uint8_t> samples = pixels_with_runs(pixels, 7 + pixels);
    for (const layout_case& l : layouts) {
      const std::vector<uint8_t> expected = expected_bytes(samples, pixels, l.planar);
      for (const batch_kernel_set* set : available_sets()) {
        std::vector<uint8_t> region = samples;
        run_in_place(region.data(), pixels, l.planar, l.as_row, set);
        EXPECT_TRUE(region == expected) << l.name << ", " << pixels << " pixels, " << set->name;
      }
    }
  }
}

}  // namespace
}  // namespace colorphrase
