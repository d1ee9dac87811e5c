// SPDX-License-Identifier: Apache-2.0
// Many threads calling the pass at once, each writing pixels of its own, give exactly the bytes
// (and written-back text pointers) of the same calls made one after another. Under
// ThreadSanitizer a race inside the library fails the run even where the bytes agree, so the
// concurrent calls come first in a fresh process: first-use set-up inside the library is raced
// too.
#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "colorphrase/colorphrase.h"
#include "pipeline/process_pass.h"

namespace {

constexpr int thread_count = 8;
constexpr int calls_per_thread = 5;
constexpr uint32_t width = 40, rows_per_thread = 5;
constexpr uint32_t height = thread_count * rows_per_thread;
constexpr size_t stride = 3 * width + 5;  // padding that no call names

const char* const texts[] = {
    "Make dark reds a lot more vivid. make all colors except skin tones slightly less cool.",
    "Make light blues more cyan. Make medium greens less colorful. Make vivid yellows a lot more "
    "zippy. Make pale grays completely white.",
    "Make colors completely contrasty. Make the reds more vivid.",  // stops at "the"
    "",
};
const float mimic[19] = {0.3f, 0.9f, 0.1f, 0.1f, 0.1f, 0.8f, 0.2f, 0.1f, 0.2f, 0.9f,
                         0.1f, 0.8f, 0.9f, 0.9f, 0.2f, 0.8f, 0.9f, 0.8f, 0.1f};
const float tone[6] = {0.2f, 0.3f, -0.4f, 0.1f, 0.0f, -0.2f};

// How a thread reaches its pixels: through pointer slots or rows, in place in the shared image
// or from a source that every thread reads into a destination of its own.
enum class entry { slots_in_place, rows_in_place, slots_from_shared, rows_from_shared };

struct job {
  entry kind;
  const char* text;  // nullptr: no text
  const float* mimic;
  const float* tone;
  uint32_t first_row;
};

job job_of(int t) {
  return {static_cast<entry>(t % 4), t == 5 ? nullptr : texts[t % std::size(texts)],
          t % 3 == 0 ? nullptr : mimic, t % 2 == 0 ? tone : nullptr,
          static_cast<uint32_t>(t) * rows_per_thread};
}

std::vector<uint8_t> pattern(uint32_t seed) {
  std::vector<uint8_t> image(stride * height);
  uint32_t state = seed;
  for (size_t i = 0; i < image.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    // Runs of one colour, as on printed pages.
    image[i] = (i >= 3 && (state >> 30) == 0) ? image[i - 3] : static_cast<uint8_t>(state >> 23);
  }
  return image;
}

// The host's memory; shared_source is only ever read.
struct host {
  std::vector<uint8_t> image = pattern(1), shared_source = pattern(2), output = pattern(3);
};

// One thread's calls, recording where each left its text pointer (-1: none).
std::vector<long> run_job(host& h, const job& j) {
  std::vector<long> offsets;
  const uint32_t pixels = width * rows_per_thread;
  for (int call = 0; call < calls_per_thread; ++call) {
    const char* text = j.text;
    const char** phrase = j.text == nullptr ? nullptr : &text;
    uint8_t* rows = h.image.data() + j.first_row * stride;
    uint8_t* out = h.output.data() + j.first_row * stride;
    // The shared source rows this thread reads: another thread's, on every call a different set.
    const uint32_t source_row = (j.first_row + static_cast<uint32_t>(call) * 3) % height;
    const uint8_t* source = h.shared_source.data() + source_row * stride;
    const uint32_t source_rows =
        source_row + rows_per_thread <= height ? rows_per_thread : height - source_row;
    std::vector<unsigned char*> from, to;
    for (uint32_t y = 0; y < rows_per_thread; ++y)
      for (uint32_t x = 0; x < 3 * width; ++x) {
        const size_t at = y * stride + x;
        if (j.kind == entry::slots_in_place) {
          from.push_back(rows + at);
          to.push_back(rows + at);
        } else if (j.kind == entry::slots_from_shared) {
          from.push_back(const_cast<uint8_t*>(source) + (y % source_rows) * stride + x);
          to.push_back(out + at);
        }
      }
    switch (j.kind) {
      case entry::slots_in_place:
      case entry::slots_from_shared:
        process_mimic_data(from.data(), to.data(), 3, pixels, width, 0, j.mimic, j.tone, phrase);
        break;
      case entry::rows_in_place:
        process_rgb8(rows, stride, rows, stride, width, rows_per_thread, j.mimic, j.tone, phrase);
        break;
      case entry::rows_from_shared:
        process_rgb8(source, stride, out, stride, width, source_rows, j.mimic, j.tone, phrase);
        break;
    }
    offsets.push_back(text == nullptr ? -1 : text - j.text);
  }
  return offsets;
}

TEST(ConcurrentCalls, SameBytesAsOneAfterAnother) {
  host together;
  std::vector<std::vector<long>> offsets_together(thread_count);
  {
    std::latch start(thread_count);
    std::vector<std::thread> threads;
    threads.reserve(thread_count);
    for (int t = 0; t < thread_count; ++t)
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        offsets_together[t] = run_job(together, job_of(t));
      });
    for (std::thread& thread : threads) thread.join();
  }

  host in_turn;
  for (int t = 0; t < thread_count; ++t) {
    EXPECT_EQ(run_job(in_turn, job_of(t)), offsets_together[t]) << "thread " << t;
  }
  for (size_t i = 0; i < in_turn.image.size(); ++i) {
    ASSERT_EQ(together.image[i], in_turn.image[i]) << "image byte " << i << ", row " << i / stride;
    ASSERT_EQ(together.output[i], in_turn.output[i])
        << "output byte " << i << ", row " << i / stride;
  }
  EXPECT_EQ(together.shared_source, pattern(2));  // read, never written
  // The calls changed something: the comparison is not between two untouched images.
  EXPECT_NE(together.image, pattern(1));
  EXPECT_NE(together.output, pattern(3));
}

// The tools prepare once and let several threads share the prepared pass, each on its own
// range of RGBA pixels.
TEST(ConcurrentCalls, OnePreparedPassSharedByThreads) {
  constexpr size_t pixels_per_thread = 600, pixels = thread_count * pixels_per_thread;
  std::vector<uint8_t> source(4 * pixels);
  uint32_t state = 7;
  for (uint8_t& v : source)
    v = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
  const char* text = texts[0];
  const colorphrase::prepared_pass prepared(mimic, tone, &text);

  std::vector<uint8_t> together(source.size(), 0);
  {
    std::latch start(thread_count);
    std::vector<std::thread> threads;
    threads.reserve(thread_count);
    for (int t = 0; t < thread_count; ++t)
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        const size_t first = 4 * pixels_per_thread * static_cast<size_t>(t);
        for (int call = 0; call < calls_per_thread; ++call)
          colorphrase::process_interleaved(prepared, source.data() + first, together.data() + first,
                                           pixels_per_thread, 4);
      });
    for (std::thread& thread : threads) thread.join();
  }
  std::vector<uint8_t> in_turn(source.size(), 0);
  colorphrase::process_interleaved(prepared, source.data(), in_turn.data(), pixels, 4);
  EXPECT_EQ(together, in_turn);
  EXPECT_NE(in_turn, std::vector<uint8_t>(source.size(), 0));
}

// One prepared adjustment shared by every thread, through both entries: the threads read the
// same colours, so they fill and read the same kept colours at once. Each thread writes bands of
// its own; the bytes are those of process_rgb8 over the whole picture.
TEST(ConcurrentCalls, OneAdjustmentSharedByThreads) {
  constexpr uint32_t band_rows = 4, bands_per_thread = 3;
  constexpr uint32_t rows = thread_count * bands_per_thread * band_rows;
  const std::vector<uint8_t> source = pattern(4);  // `height` rows, read again for each band
  const char* text = texts[1];
  colorphrase_adjustment* adjustment = colorphrase_adjustment_new(mimic, tone, &text);
  ASSERT_NE(adjustment, nullptr);

  std::vector<uint8_t> together(stride * rows, 0);
  {
    std::latch start(thread_count);
    std::vector<std::thread> threads;
    threads.reserve(thread_count);
    for (int t = 0; t < thread_count; ++t)
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        for (uint32_t b = 0; b < bands_per_thread; ++b) {
          const uint32_t first_row = (static_cast<uint32_t>(t) * bands_per_thread + b) * band_rows;
          const uint8_t* from = source.data() + (first_row % (height - band_rows)) * stride;
          uint8_t* to = together.data() + first_row * stride;
          if ((t + b) % 2 == 0) {
            colorphrase_adjustment_process_rgb8(adjustment, from, stride, to, stride, width,
                                                band_rows);
            continue;
          }
          std::vector<unsigned char*> from_slots, to_slots;
          for (uint32_t y = 0; y < band_rows; ++y)
            for (uint32_t x = 0; x < 3 * width; ++x) {
              from_slots.push_back(const_cast<uint8_t*>(from) + y * stride + x);
              to_slots.push_back(to + y * stride + x);
            }
          colorphrase_adjustment_process(adjustment, from_slots.data(), to_slots.data(), 3,
                                         width * band_rows, 0, 0);
        }
      });
    for (std::thread& thread : threads) thread.join();
  }
  colorphrase_adjustment_free(adjustment);

  std::vector<uint8_t> in_turn(stride * rows, 0);
  for (uint32_t first_row = 0; first_row < rows; first_row += band_rows) {
    const char* call_text = texts[1];
    process_rgb8(source.data() + (first_row % (height - band_rows)) * stride, stride,
                 in_turn.data() + first_row * stride, stride, width, band_rows, mimic, tone,
                 &call_text);
  }
  EXPECT_EQ(together, in_turn);
  EXPECT_NE(in_turn, std::vector<uint8_t>(stride * rows, 0));
}

}  // namespace
