// SPDX-License-Identifier: Apache-2.0
// Whole calls of process_mimic_data: any phrase text, any mimic and tone floats (NaN, infinities,
// huge and tiny values), small addressing steps over pointer arrays that hold exactly the slots
// the walk names. The text lies on the heap with nothing after its terminating zero, or right
// before an unreadable page, with or without its zero. Besides what the sanitizers catch, every
// call must keep what the host relies on: only named destination samples change, the text pointer
// ends null or inside the text, and the batch paths and the row entry write the bytes of the
// one-pixel path.
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "call_encoding.h"
#include "colorphrase/colorphrase.h"
#include "pipeline/process_pass.h"

namespace {

using namespace colorphrase;
using namespace colorphrase::fuzz;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

// The slot at which each pixel starts, in pass order.
std::vector<ptrdiff_t> pixel_starts(const decoded_call& call) {
  std::vector<ptrdiff_t> starts;
  ptrdiff_t slot = 0;
  uint32_t countdown = call.row_length;
  for (uint32_t k = 0; k < call.pixel_count; ++k) {
    starts.push_back(slot);
    slot += call.pixel_step;
    if (--countdown == 0) {
      slot += call.row_skip;
      countdown = call.row_length;
    }
  }
  return starts;
}

size_t sample_of_slot(const decoded_call& call, size_t index) {
  constexpr size_t plane = sample_count / 3;
  switch (call.layout) {
    case slot_layout::interleaved:
      return index % sample_count;
    case slot_layout::planar:
      return (index % 3) * plane + (index / 3) % plane;
    case slot_layout::scattered: {
      uint32_t h = (static_cast<uint32_t>(index) + 1) * 2654435761u ^ call.layout_parameter;
      h ^= h >> 15;
      return (h * 2246822519u >> 8) % sample_count;
    }
    case slot_layout::one_sample:
      break;
  }
  return call.layout_parameter % sample_count;
}

// Where the text lies, shared by every run of one input: the runs only read it.
struct placed_text {
  const char* start;
  size_t length;    // bytes before the terminating zero or the unreadable page
  bool terminated;  // false: the text runs up to the unreadable page
};

placed_text place_text(const decoded_call& call, std::vector<char>& heap_copy) {
  if (!call.at_unreadable_page) {
    heap_copy.assign(call.text.begin(), call.text.end());
    heap_copy.push_back(0);
    return {heap_copy.data(), call.text.size(), true};
  }
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  static char* const region = [] {
    void* p = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED || mprotect(static_cast<char*>(p) + page, page, PROT_NONE) != 0)
      std::abort();
    return static_cast<char*>(p);
  }();
  // Either no terminating zero before the page, or a zero followed by a few bytes that are
  // readable memory but no part of the text: poisoned, so that reading one is reported.
  const size_t tail = call.layout_parameter % 24;  // the zero and what follows it
  const size_t room = page - tail;
  const size_t length = call.text.size() < room ? call.text.size() : room;
  ASAN_UNPOISON_MEMORY_REGION(region, page);
  char* start = region + page - tail - length;
  std::memcpy(start, call.text.data(), length);
  if (tail > 0) {
    start[length] = 0;
    ASAN_POISON_MEMORY_REGION(start + length + 1, tail - 1);
  }
  return {start, length, tail > 0};
}

// The host's memory for one call: samples, pointer arrays with exactly the named slots and the
// stage inputs at their exact sizes.
struct host_memory {
  std::vector<uint8_t> samples, targets;  // targets: destination samples unless in place
  std::vector<unsigned char*> source_slots, destination_slots;
  ptrdiff_t origin = 0;       // index of slot 0 in the arrays
  std::vector<bool> written;  // per sample of the destination buffer: named by a pixel
  std::unique_ptr<float[]> mimic, tone;
  const char* text;
  const char* host_text;

  host_memory(const decoded_call& call, const placed_text& placed)
      : samples(call.samples),
        targets(sample_count),
        written(sample_count, false),
        text(placed.start),
        host_text(call.null_text ? nullptr : placed.start) {
    for (size_t i = 0; i < sample_count; ++i) targets[i] = static_cast<uint8_t>(0xA5 ^ i);
    const std::vector<ptrdiff_t> starts = pixel_starts(call);
    if (!starts.empty()) {
      ptrdiff_t lowest = starts[0], highest = starts[0];
      for (ptrdiff_t s : starts) {
        if (s < lowest) lowest = s;
        if (s > highest) highest = s;
      }
      origin = -lowest;
      const size_t span = static_cast<size_t>(highest - lowest) + 3;
      uint8_t* destination_buffer = call.in_place ? samples.data() : targets.data();
      for (size_t i = 0; i < span; ++i) {
        const size_t sample = sample_of_slot(call, i);
        source_slots.push_back(&samples[sample]);
        destination_slots.push_back(&destination_buffer[sample]);
      }
      for (ptrdiff_t s : starts)
        for (int c = 0; c < 3; ++c) written[sample_of_slot(call, s + origin + c)] = true;
    }
    if (call.with_mimic) {
      mimic.reset(new float[19]);
      std::copy(std::begin(call.mimic), std::end(call.mimic), mimic.get());
    }
    if (call.with_tone) {
      tone.reset(new float[6]);
      std::copy(std::begin(call.tone), std::end(call.tone), tone.get());
    }
  }

  // Where the pass may start: nothing at all when no pixel is asked for.
  unsigned char** source() { return source_slots.empty() ? nullptr : source_slots.data() + origin; }
  unsigned char** destination() {
    return destination_slots.empty() ? nullptr : destination_slots.data() + origin;
  }
  const char** phrase(const decoded_call& call) { return call.with_text ? &host_text : nullptr; }
  // The written-back pointer as an offset into the text; -1 for null.
  long text_offset() const { return host_text == nullptr ? -1 : host_text - text; }
};

void expect_same_result(const host_memory& a, const host_memory& b, const char* path) {
  if (a.samples != b.samples || a.targets != b.targets || a.text_offset() != b.text_offset()) {
    std::fprintf(stderr, "%s differs from the exported pass\n", path);
    fail("every path writes the same bytes");
  }
}

// process_rgb8 walks the same samples when the slots name consecutive bytes in whole rows.
bool rows_fit(const decoded_call& call) {
  if (call.layout != slot_layout::interleaved || call.pixel_step != 3 || call.row_length == 0 ||
      call.row_skip < 0 || call.pixel_count == 0 || call.pixel_count % call.row_length != 0)
    return false;
  const size_t stride = 3 * size_t{call.row_length} + static_cast<size_t>(call.row_skip);
  const size_t rows = call.pixel_count / call.row_length;
  return (rows - 1) * stride + 3 * size_t{call.row_length} <= sample_count;
}

}  // namespace

// Says once which batch kernels each input is compared on.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string sets;
  for (instruction_set isa :
       {instruction_set::baseline, instruction_set::avx2, instruction_set::avx512})
    if (instruction_set_available(isa))
      sets += std::string(sets.empty() ? "" : ", ") + kernels_for(isa).name;
  std::fprintf(stderr, "batch kernels compared with the one-pixel path: %s\n", sets.c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const decoded_call call = decode_call(data, size);
  std::vector<char> heap_copy;
  const placed_text placed = place_text(call, heap_copy);

  host_memory exported(call, placed);
  process_mimic_data(exported.source(), exported.destination(), call.pixel_step, call.pixel_count,
                     call.row_length, call.row_skip, exported.mimic.get(), exported.tone.get(),
                     exported.phrase(call));

  // The text pointer: untouched when null, else null or a position inside the text (or where
  // the unreadable page begins, when reading stopped there).
  if (call.with_text) {
    if (call.null_text && exported.host_text != nullptr) fail("a null text pointer stays null");
    const char* at = exported.host_text;
    const char* last = placed.start + placed.length - (placed.terminated ? 1 : 0);
    if (at != nullptr && (at < placed.start || at > last))
      fail("the text pointer ends null or inside the text");
  }
  // Only destination samples that a pixel names are written.
  const host_memory untouched(call, placed);
  for (size_t i = 0; i < sample_count; ++i) {
    if (call.in_place) {
      if (!exported.written[i] && exported.samples[i] != untouched.samples[i])
        fail("unnamed samples keep their bytes");
    } else {
      if (exported.samples[i] != untouched.samples[i]) fail("source samples are only read");
      if (!exported.written[i] && exported.targets[i] != untouched.targets[i])
        fail("unnamed destination samples keep their bytes");
    }
  }

  // The one-pixel path and every batch path this machine runs.
  const batch_kernel_set* one_pixel_at_a_time = nullptr;
  std::vector<const batch_kernel_set*> paths = {one_pixel_at_a_time};
  for (instruction_set isa :
       {instruction_set::baseline, instruction_set::avx2, instruction_set::avx512})
    if (instruction_set_available(isa) && kernels_for(isa).run != nullptr)
      paths.push_back(&kernels_for(isa));
  for (const batch_kernel_set* kernels : paths) {
    host_memory other(call, placed);
    const prepared_pass prepared(other.mimic.get(), other.tone.get(), other.phrase(call), kernels);
    run_pass({other.source(), other.destination(), call.pixel_step, call.pixel_count,
              call.row_length, call.row_skip},
             prepared);
    expect_same_result(other, exported, kernels == nullptr ? "the one-pixel path" : kernels->name);
  }

  // Whole rows through the row entry, and through the row walk one pixel at a time.
  if (rows_fit(call)) {
    const size_t stride = 3 * size_t{call.row_length} + static_cast<size_t>(call.row_skip);
    const uint32_t rows = call.pixel_count / call.row_length;
    host_memory by_rows(call, placed);
    uint8_t* destination = call.in_place ? by_rows.samples.data() : by_rows.targets.data();
    process_rgb8(by_rows.samples.data(), stride, destination, stride, call.row_length, rows,
                 by_rows.mimic.get(), by_rows.tone.get(), by_rows.phrase(call));
    expect_same_result(by_rows, exported, "process_rgb8");

    host_memory rows_one_pixel(call, placed);
    destination = call.in_place ? rows_one_pixel.samples.data() : rows_one_pixel.targets.data();
    const prepared_pass prepared(rows_one_pixel.mimic.get(), rows_one_pixel.tone.get(),
                                 rows_one_pixel.phrase(call), nullptr);
    run_rows(rows_one_pixel.samples.data(), stride, destination, stride, call.row_length, rows,
             prepared);
    expect_same_result(rows_one_pixel, exported, "the rows one pixel at a time");
  }

  // Evenly spaced interleaved pixels through the entry the tools use.
  const bool evenly_spaced = call.row_length == 0 || call.row_skip == 0;
  if (call.layout == slot_layout::interleaved && evenly_spaced &&
      (call.pixel_step == 3 || call.pixel_step == 4) && call.pixel_count > 0 &&
      (call.pixel_count - 1) * size_t(call.pixel_step) + 3 <= sample_count) {
    host_memory spaced(call, placed);
    uint8_t* destination = call.in_place ? spaced.samples.data() : spaced.targets.data();
    const prepared_pass prepared(spaced.mimic.get(), spaced.tone.get(), spaced.phrase(call));
    process_interleaved(prepared, spaced.samples.data(), destination, call.pixel_count,
                        static_cast<size_t>(call.pixel_step));
    expect_same_result(spaced, exported, "process_interleaved");
  }
  return 0;
}
