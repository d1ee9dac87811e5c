// SPDX-License-Identifier: Apache-2.0
// Bands across cores: the library starts no thread, so a driver that wants several cores calls
// the pass from its own threads, each on bands of its own. Here 1, 2, 4 and all cores share one
// page, thread t taking bands t, t + n, t + 2n, ..., through both entries and through LittleCMS's
// default 8-bit transform (one transform per thread), with the full scenario. Rates are pixels
// per second of wall time.
//
//   colorphrase_bench_threads [--pages=flower,photo,grain] [benchmark flags]
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "colorphrase/colorphrase.h"
#include "pages.h"
#include "photo_pages.h"
#include "scenario.h"

namespace {

using colorphrase::bench::kMimic;
using colorphrase::bench::kTone;
using colorphrase::bench::kTwoSentences;
using colorphrase::bench::page;

constexpr uint32_t kBandRows = 64;  // as in colorphrase_bench

// The values index kEntryNames and kEntryLabels through a cast, so all three lists must keep the
// same order and length.
enum class entry { pointers, rgb8, lcms };
const char* const kEntryNames[] = {"pointers", "rgb8", "lcms"};
const char* const kEntryLabels[] = {"ptr  full", "rgb8 full", "LittleCMS 8-bit default"};

// Drawn or from photographs; empty, with the reason printed once, when it cannot be made.
const page& page_named(const std::string& name) {
  // Each name is made once and kept. A std::map does not move its elements on insertion, so
  // references handed out earlier stay valid. A failed page is kept as an empty one, which is why
  // its error is printed a single time.
  static std::map<std::string, page> pages;
  auto it = pages.find(name);
  if (it == pages.end()) {
    std::string error;
    it = pages
             .emplace(name,
                      colorphrase::bench::make_any_page(name, colorphrase::bench::kLetterWidth,
                                                        colorphrase::bench::kLetterHeight, error))
             .first;
    if (it->second.rgb.empty()) std::fprintf(stderr, "%s\n", error.c_str());
  }
  return it->second;
}

// Chains sRGB, an abstract adjustment profile and sRGB again into one transform. The transform
// does not need the profiles once it exists, so they are closed here; the caller owns the result
// and must delete it.
cmsHTRANSFORM make_lcms_transform() {
  cmsHPROFILE srgb_in = cmsCreate_sRGBProfile();
  cmsHPROFILE abstract = cmsCreateBCHSWabstractProfile(17, 0.0, 1.1, 0.0, 30.0, 0, 0);
  cmsHPROFILE srgb_out = cmsCreate_sRGBProfile();
  cmsHPROFILE chain[3] = {srgb_in, abstract, srgb_out};
  cmsHTRANSFORM t =
      cmsCreateMultiprofileTransform(chain, 3, TYPE_RGB_8, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
  cmsCloseProfile(srgb_in);
  cmsCloseProfile(abstract);
  cmsCloseProfile(srgb_out);
  return t;
}

// What one thread owns: its band's pointer arrays, or its transform.
struct worker {
  // Sized for the pointers entry alone, with room for a full band; the other entries leave them
  // empty.
  std::vector<unsigned char*> source_slots, destination_slots;
  cmsHTRANSFORM transform = nullptr;
};

// One band through the chosen entry, as a driver's band loop does it.
void run_band(entry e, worker& w, const page& p, unsigned char* out, uint32_t y, uint32_t rows) {
  const size_t offset = size_t{y} * p.stride();
  // The slots hold pointers to non-const bytes, so const is cast away. The page is shared by all
  // threads and kept for later benchmarks, so a write through these pointers would alter their
  // input.
  unsigned char* source = const_cast<unsigned char*>(p.rgb.data()) + offset;
  if (e == entry::lcms) {
    cmsDoTransform(w.transform, source, out + offset, rows * p.width);
    return;
  }
  const char* text = kTwoSentences;
  if (e == entry::rgb8) {
    process_rgb8(source, p.stride(), out + offset, p.stride(), p.width, rows, kMimic, kTone, &text);
    return;
  }
  // One slot per sample, not per pixel: 64 rows of 30 bytes fill 1920 slots. A shorter last band
  // uses just the front of the arrays. The fill is repeated on every call, so its cost is part of
  // the measured rate.
  const size_t samples = size_t{rows} * p.stride();
  for (size_t i = 0; i < samples; ++i) {
    w.source_slots[i] = source + i;
    w.destination_slots[i] = out + offset + i;
  }
  process_mimic_data(w.source_slots.data(), w.destination_slots.data(), 3, rows * p.width, p.width,
                     0, kMimic, kTone, &text);
}

// Pixels per second by row_name key, written by rate_reporter during the runs and read by
// print_scaling afterwards.
std::map<std::string, double>& rates() {
  static std::map<std::string, double> r;
  return r;
}

// Buffers, slots and transforms are set up before the timed loop, while starting and joining the
// threads happens inside it and counts towards the time. The threads share `out` without a lock
// because no two of them write the same band.
void bench_bands(benchmark::State& state, const std::string& page_name, entry e, int threads) {
  const page& p = page_named(page_name);
  std::vector<unsigned char> out(p.rgb.size());
  std::vector<worker> workers(threads);
  for (worker& w : workers) {
    if (e == entry::pointers) {
      w.source_slots.resize(size_t{kBandRows} * p.stride());
      w.destination_slots.resize(size_t{kBandRows} * p.stride());
    }
    if (e == entry::lcms) w.transform = make_lcms_transform();
  }
  // Rounds up so that leftover rows get a band: 100 rows give (100 + 63) / 64 = 2 bands, of 64 and
  // 36 rows.
  const uint32_t bands = (p.height + kBandRows - 1) / kBandRows;
  for (auto _ : state) {
    std::vector<std::thread> running;
    // t is captured by value because the loop changes it while earlier threads run. The references
    // stay valid because every thread is joined before the iteration ends.
    for (int t = 0; t < threads; ++t)
      running.emplace_back([&, t] {
        // With more threads than bands, the surplus threads find nothing to do and end at once.
        for (uint32_t band = t; band < bands; band += threads) {
          const uint32_t y = band * kBandRows;
          run_band(e, workers[t], p, out.data(), y, std::min(kBandRows, p.height - y));
        }
      });
    for (std::thread& r : running) r.join();
    benchmark::ClobberMemory();
  }
  for (worker& w : workers)
    if (w.transform) cmsDeleteTransform(w.transform);
  // kIsRate divides the total by the elapsed time, which is wall time because the benchmarks are
  // registered with UseRealTime.
  state.counters["px"] = benchmark::Counter(
      static_cast<double>(p.pixel_count()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

class rate_reporter : public benchmark::ConsoleReporter {
 public:
  // Keeps each rate on its way to the console. function_name leaves out the suffixes the library
  // adds for minimum time and real time, so it equals the row_name used at registration. A run
  // with an error stores nothing.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto counter = run.counters.find("px");
      if (!run.error_occurred && counter != run.counters.end())
        rates()[run.run_name.function_name] = counter->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Builds both the registered name and the lookup key, such as "flower/rgb8/threads:4", so the two
// cannot drift apart.
std::string row_name(const std::string& page_name, entry e, int threads) {
  return page_name + "/" + kEntryNames[static_cast<int>(e)] + "/threads:" + std::to_string(threads);
}

// `counts` must not be empty and must ascend, since its last element is taken as the largest
// thread count. Rows without a stored rate, for instance those left out by a benchmark filter,
// print as "-".
void print_scaling(const std::vector<std::string>& pages, const std::vector<int>& counts) {
  std::printf(
      "\n==== Bands across cores: one call per band of %u rows, disjoint bands per "
      "thread, Mpx per second of wall time (and x one thread) ====\n",
      kBandRows);
  for (const std::string& name : pages) {
    std::printf("\n%s page, full scenario\n  %-26s", name.c_str(), "threads");
    for (int n : counts) std::printf(" %18d", n);
    std::printf("\n");
    for (entry e : {entry::pointers, entry::rgb8, entry::lcms}) {
      std::printf("  %-26s", kEntryLabels[static_cast<int>(e)]);
      // The base for the speedup: 40 Mpx/s on one thread and 140 on four print as 140.0 (3.50x).
      // Without it the rate stands alone.
      const auto one = rates().find(row_name(name, e, 1));
      for (int n : counts) {
        const auto r = rates().find(row_name(name, e, n));
        if (r == rates().end()) {
          std::printf(" %18s", "-");
        } else if (one != rates().end()) {
          std::printf(" %9.1f (%5.2fx)", r->second / 1e6, r->second / one->second);
        } else {
          std::printf(" %9.1f        ", r->second / 1e6);
        }
      }
      std::printf("\n");
    }
    const auto ptr = rates().find(row_name(name, entry::pointers, counts.back()));
    const auto rgb = rates().find(row_name(name, entry::rgb8, counts.back()));
    const auto lcms = rates().find(row_name(name, entry::lcms, counts.back()));
    if (ptr != rates().end() && rgb != rates().end() && lcms != rates().end())
      std::printf("  at %d threads: ptr %.2fx, rgb8 %.2fx LittleCMS\n", counts.back(),
                  ptr->second / lcms->second, rgb->second / lcms->second);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> pages = {"flower", "photo", "grain"};
  // Arguments other than --pages are moved down in place from index 1, so the benchmark library
  // never sees --pages and does not reject it as unrecognized.
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("--pages=")) {
      pages.clear();
      // Starts after the 8 characters of "--pages=". For "--pages=photo,grain" the comma at 13
      // ends "photo"; then find fails, min turns its result into the size, 19, "grain" is taken,
      // and start becomes 20, which ends the loop. Empty names between commas are dropped.
      for (size_t start = 8; start <= arg.size();) {
        const size_t comma = std::min(arg.find(',', start), arg.size());
        if (comma > start) pages.push_back(arg.substr(start, comma - start));
        start = comma + 1;
      }
    } else {
      argv[out++] = argv[i];
    }
  }
  argc = out;
  // Makes every page up front, so a bad name stops the program before any timing and no benchmark
  // has to build its page.
  for (const std::string& name : pages)
    if (page_named(name).rgb.empty()) {
      std::fprintf(stderr, "page %s cannot be made\n", name.c_str());
      return 1;
    }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  // hardware_concurrency may return 0 when the count is unknown; at least one thread is then
  // assumed.
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<int> counts;
  // Keeps the counts ascending and without repeats: 4 cores give 1, 2, 4; 6 give 1, 2, 4, 6; 3
  // give 1, 2, 3.
  for (int n : {1, 2, 4, all})
    if (n <= all && (counts.empty() || n > counts.back())) counts.push_back(n);
  // Wall time is chosen because the work runs in threads that bench_bands starts itself, and the
  // main thread's CPU time would miss it.
  for (const std::string& name : pages)
    for (entry e : {entry::pointers, entry::rgb8, entry::lcms})
      for (int n : counts)
        benchmark::RegisterBenchmark(
            row_name(name, e, n).c_str(),
            [name, e, n](benchmark::State& st) { bench_bands(st, name, e, n); })
            ->MinTime(1.0)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
  rate_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::fflush(stdout);
  print_scaling(pages, counts);
  benchmark::Shutdown();
  return 0;
}
