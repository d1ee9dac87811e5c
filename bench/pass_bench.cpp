// SPDX-License-Identifier: Apache-2.0
// Throughput of the colour pass on whole pages, next to what a driver would otherwise spend on the
// same page: a plain copy, a copy through the pointer arrays, and an 8-bit LittleCMS transform.
//
// Every row processes a page as a driver does, in bands of band_rows rows, one library call per
// band. For the pointer-array entry the driver fills one band's source and destination pointer
// arrays (one slot per sample of an interleaved band, pixel_step 3) right before each call, and
// that fill is timed with the call: it is part of what the driver pays. The "pointer fill" row
// shows it alone. All rows run on one thread; rates are pixels per CPU second.
//
//   colorphrase_bench [--quick] [--pages=flower,tulips,...,small] [--band-rows=N]
//                     [benchmark flags]
//
// The pages made from photographs come first; without their package (libjxl-testdata) they are
// left out with a word. --quick runs the 256 x 256 page only. After the run a summary prints every
// row's Mpx/s, its ratio to LittleCMS's default transform and to the pointer-array floors on the
// same page, the targets of the fast pass, and a hash of each output so that two builds can be
// compared.
#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "colorphrase/colorphrase.h"
#include "pages.h"
#include "photo_pages.h"
#include "pipeline/batched_pass.h"
#include "pipeline/colour_memo.h"
#include "scenario.h"

namespace {

using colorphrase::bench::kEightSentences;
using colorphrase::bench::kMimic;
using colorphrase::bench::kOneSentence;
using colorphrase::bench::kTone;
using colorphrase::bench::kTwoSentences;
using colorphrase::bench::page;

// Rows per library call: 64 rows of a 600-dpi letter page are about 0.33 Mpx, a typical band for
// a raster driver and small enough that its pointer arrays (2 x 7.8 MB) stay in the last-level
// cache.
// --band-rows=N measures other band heights (1: a driver that calls once per row).
constexpr uint32_t kBandRows = 64;
uint32_t band_rows = kBandRows;

// Minimum measuring time per row. A full page is 33.7 Mpx, so slow rows run a single iteration
// and fast ones a handful; the small page repeats until the time is up.
constexpr double kMinTimeLarge = 1.0;
constexpr double kMinTimeSmall = 0.5;

// ---- Settings -----------------------------------------------------------------------------------

struct scenario {
  const char* name;
  const char* label;
  const float* mimic;
  const float* tone;
  const char* phrase;
};

const scenario kScenarios[] = {
    {"identity", "identity (no stages)", nullptr, nullptr, nullptr},
    {"mimic", "mimic only", kMimic, nullptr, nullptr},
    {"tone", "tone only", nullptr, kTone, nullptr},
    {"sentence1", "1 sentence", nullptr, nullptr, kOneSentence},
    {"sentences2", "2 sentences", nullptr, nullptr, kTwoSentences},
    {"full", "full: mimic+tone+2 sentences", kMimic, kTone, kTwoSentences},
    {"sentences8", "8 sentences", nullptr, nullptr, kEightSentences},
};

// ---- Pages and buffers --------------------------------------------------------------------------

struct page_kind {
  const char* name;
  const char* motif;  // generator
  uint32_t width;
  uint32_t height;
};

// The pages from photographs first: they are the headline rows.
const page_kind kPages[] = {
    {"flower", "flower", colorphrase::bench::kLetterWidth, colorphrase::bench::kLetterHeight},
    {"tulips", "tulips", colorphrase::bench::kLetterWidth, colorphrase::bench::kLetterHeight},
    {"flower-grain", "flower-grain", colorphrase::bench::kLetterWidth,
     colorphrase::bench::kLetterHeight},
    {"document-photos", "document-photos", colorphrase::bench::kLetterWidth,
     colorphrase::bench::kLetterHeight},
    {"uniform", "uniform", colorphrase::bench::kLetterWidth, colorphrase::bench::kLetterHeight},
    {"photo", "photo", colorphrase::bench::kLetterWidth, colorphrase::bench::kLetterHeight},
    {"grain", "grain", colorphrase::bench::kLetterWidth, colorphrase::bench::kLetterHeight},
    {"document", "document", colorphrase::bench::kLetterWidth, colorphrase::bench::kLetterHeight},
    {"noise", "noise", colorphrase::bench::kLetterWidth, colorphrase::bench::kLetterHeight},
    {"small", "photo", 256, 256},
};

// How a page's colours meet the pass, band by band.
struct band_statistics {
  double distinct_share = 0;  // distinct colours of a band over its pixels, mean of the bands
  double memo_hit_share = 0;  // colours looked up in a band's memo that it knew, over all bands
};

struct page_entry {
  page pixels;
  uint64_t hash = 0;
  double repeat_share = 0;
  band_statistics bands;
  std::string error;  // why the page could not be made
};

band_statistics measure_bands(const page& p);

// Pages are made on first use, so a filtered run makes only what it needs.
const page_entry& get_page(const page_kind& kind) {
  static std::map<std::string, std::unique_ptr<page_entry>> cache;
  auto& slot = cache[kind.name];
  if (!slot) {
    slot = std::make_unique<page_entry>();
    slot->pixels =
        colorphrase::bench::make_any_page(kind.motif, kind.width, kind.height, slot->error);
    slot->hash = colorphrase::bench::hash_bytes(slot->pixels.rgb.data(), slot->pixels.rgb.size());
    slot->repeat_share = colorphrase::bench::left_repeat_share(slot->pixels);
    slot->bands = measure_bands(slot->pixels);
  }
  return *slot;
}

// One destination page and one band of pointer slots, shared by all rows. Allocated zeroed so
// that every byte is touched before the first timed iteration.
struct scratch {
  std::vector<unsigned char> destination;
  std::vector<unsigned char*> source_slots;
  std::vector<unsigned char*> destination_slots;
  // A page's three planes (all red samples, then all green, then all blue) and the pass's
  // planes for it, for the rows whose pointer slots name planar samples.
  std::vector<unsigned char> source_planes;
  std::vector<unsigned char> destination_planes;
  // A driver's own band buffers, for the rows whose slots are filled once and kept.
  std::vector<unsigned char> source_band;
  std::vector<unsigned char> destination_band;
};

scratch& get_scratch(const page& p) {
  static scratch s;
  if (s.destination.size() < p.rgb.size()) s.destination.assign(p.rgb.size(), 0);
  if (s.destination_planes.size() < p.rgb.size()) {
    s.source_planes.assign(p.rgb.size(), 0);
    s.destination_planes.assign(p.rgb.size(), 0);
  }
  const size_t band_samples = size_t{band_rows} * p.stride();
  if (s.source_slots.size() < band_samples) {
    s.source_slots.assign(band_samples, nullptr);
    s.destination_slots.assign(band_samples, nullptr);
  }
  if (s.source_band.size() < band_samples) {
    s.source_band.assign(band_samples, 0);
    s.destination_band.assign(band_samples, 0);
  }
  return s;
}

// Calls fn(first_row, rows) for each band of the page.
template <class Fn>
void for_each_band(const page& p, Fn&& fn) {
  for (uint32_t y = 0; y < p.height; y += band_rows) fn(y, std::min(band_rows, p.height - y));
}

void fill_slots(unsigned char** slots, unsigned char* base, size_t count) {
  for (size_t i = 0; i < count; ++i) slots[i] = base + i;
}

unsigned char* mutable_samples(const page& p) {
  // The pass takes non-const source pointers but never writes through them.
  return const_cast<unsigned char*>(p.rgb.data());
}

// The conversion the pass does at both ends, on its own.
inline float byte_to_float(unsigned char v) { return static_cast<float>(v * (1.0 / 255.0)); }
inline unsigned char float_to_byte(float x) {
  return static_cast<unsigned char>(static_cast<int32_t>(static_cast<double>(x) * 255.0 + 0.5));
}

// ---- Results ------------------------------------------------------------------------------------

struct row_result {
  double rate = 0;  // pixels per second
  bool has_rate = false;
  bool rate_from_aggregate = false;
  bool has_hash = false;
  uint64_t hash = 0;
  bool phrase_not_read = false;  // the text pointer did not come back null
};

std::map<std::string, row_result>& results() {
  static std::map<std::string, row_result> r;
  return r;
}

std::string row_name(const page_kind& kind, const std::string& row) {
  return std::string(kind.name) + "/" + row;
}

void finish(benchmark::State& state, const std::string& name, const page& p,
            const unsigned char* output, bool phrase_not_read) {
  state.counters["px"] = benchmark::Counter(
      static_cast<double>(p.pixel_count()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  row_result& r = results()[name];
  r.phrase_not_read = r.phrase_not_read || phrase_not_read;
  if (output && !r.has_hash) {
    r.hash = colorphrase::bench::hash_bytes(output, p.rgb.size());
    r.has_hash = true;
  }
}

// Reports as the console reporter does and keeps every row's rate for the summary.
class summary_reporter : public benchmark::ConsoleReporter {
 public:
  explicit summary_reporter(OutputOptions options) : ConsoleReporter(options) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const auto counter = run.counters.find("px");
      if (counter == run.counters.end()) continue;
      row_result& r = results()[run.run_name.function_name];
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name != "median") continue;
        r.rate_from_aggregate = true;
      } else if (r.rate_from_aggregate) {
        continue;
      }
      r.rate = counter->second.value;
      r.has_rate = true;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// ---- LittleCMS ----------------------------------------------------------------------------------

struct lcms_transforms {
  cmsHTRANSFORM optimised = nullptr;
  cmsHTRANSFORM unoptimised = nullptr;
};

// sRGB, through an abstract profile (17 grid points, contrast 1.1, saturation +30), back to sRGB.
lcms_transforms make_lcms_transforms() {
  cmsHPROFILE srgb_in = cmsCreate_sRGBProfile();
  cmsHPROFILE abstract = cmsCreateBCHSWabstractProfile(17, 0.0, 1.1, 0.0, 30.0, 0, 0);
  cmsHPROFILE srgb_out = cmsCreate_sRGBProfile();
  cmsHPROFILE chain[3] = {srgb_in, abstract, srgb_out};
  lcms_transforms t;
  t.optimised =
      cmsCreateMultiprofileTransform(chain, 3, TYPE_RGB_8, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
  t.unoptimised = cmsCreateMultiprofileTransform(chain, 3, TYPE_RGB_8, TYPE_RGB_8,
                                                 INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
  cmsCloseProfile(srgb_in);
  cmsCloseProfile(abstract);
  cmsCloseProfile(srgb_out);
  return t;
}

// ---- Rows ---------------------------------------------------------------------------------------

void bench_memcpy(benchmark::State& state, const page_kind& kind, const std::string& name) {
  const page& p = get_page(kind).pixels;
  unsigned char* out = get_scratch(p).destination.data();
  for (auto _ : state) {
    for_each_band(p, [&](uint32_t y, uint32_t rows) {
      const size_t offset = size_t{y} * p.stride();
      std::memcpy(out + offset, p.rgb.data() + offset, size_t{rows} * p.stride());
    });
    benchmark::ClobberMemory();
  }
  finish(state, name, p, out, false);
}

// Points the two slot arrays at a band's source samples and its destination samples, as a
// driver does before each call.
void fill_band_slots(scratch& s, const page& p, size_t offset, size_t samples) {
  fill_slots(s.source_slots.data(), mutable_samples(p) + offset, samples);
  fill_slots(s.destination_slots.data(), s.destination.data() + offset, samples);
}

void bench_pointer_fill(benchmark::State& state, const page_kind& kind, const std::string& name) {
  const page& p = get_page(kind).pixels;
  scratch& s = get_scratch(p);
  for (auto _ : state) {
    for_each_band(p, [&](uint32_t y, uint32_t rows) {
      const size_t offset = size_t{y} * p.stride();
      const size_t samples = size_t{rows} * p.stride();
      fill_band_slots(s, p, offset, samples);
      benchmark::DoNotOptimize(s.source_slots.data());
      benchmark::DoNotOptimize(s.destination_slots.data());
      benchmark::ClobberMemory();
    });
  }
  finish(state, name, p, nullptr, false);
}

// The floor of any pass through the pointer arrays: fill them, then move three bytes per pixel
// through them, optionally with the byte-to-float-to-byte conversion of the pass.
template <bool kConvert>
void bench_pointer_floor(benchmark::State& state, const page_kind& kind, const std::string& name) {
  const page& p = get_page(kind).pixels;
  scratch& s = get_scratch(p);
  for (auto _ : state) {
    for_each_band(p, [&](uint32_t y, uint32_t rows) {
      const size_t offset = size_t{y} * p.stride();
      const size_t samples = size_t{rows} * p.stride();
      unsigned char** src = s.source_slots.data();
      unsigned char** dst = s.destination_slots.data();
      fill_band_slots(s, p, offset, samples);
      for (size_t i = 0; i < samples; i += 3) {
        if constexpr (kConvert) {
          const float r = byte_to_float(*src[i]);
          const float g = byte_to_float(*src[i + 1]);
          const float b = byte_to_float(*src[i + 2]);
          *dst[i] = float_to_byte(r);
          *dst[i + 1] = float_to_byte(g);
          *dst[i + 2] = float_to_byte(b);
        } else {
          const unsigned char r = *src[i];
          const unsigned char g = *src[i + 1];
          const unsigned char b = *src[i + 2];
          *dst[i] = r;
          *dst[i + 1] = g;
          *dst[i + 2] = b;
        }
      }
    });
    benchmark::ClobberMemory();
  }
  finish(state, name, p, s.destination.data(), false);
}

void bench_lcms(benchmark::State& state, const page_kind& kind, const std::string& name,
                cmsHTRANSFORM transform) {
  const page& p = get_page(kind).pixels;
  unsigned char* out = get_scratch(p).destination.data();
  for (auto _ : state) {
    for_each_band(p, [&](uint32_t y, uint32_t rows) {
      const size_t offset = size_t{y} * p.stride();
      cmsDoTransform(transform, p.rgb.data() + offset, out + offset, rows * p.width);
    });
    benchmark::ClobberMemory();
  }
  finish(state, name, p, out, false);
}

void bench_pass_pointers(benchmark::State& state, const page_kind& kind, const std::string& name,
                         const scenario& sc) {
  const page& p = get_page(kind).pixels;
  scratch& s = get_scratch(p);
  bool phrase_not_read = false;
  for (auto _ : state) {
    for_each_band(p, [&](uint32_t y, uint32_t rows) {
      const size_t offset = size_t{y} * p.stride();
      const size_t samples = size_t{rows} * p.stride();
      fill_band_slots(s, p, offset, samples);
      const char* text = sc.phrase;
      process_mimic_data(s.source_slots.data(), s.destination_slots.data(), 3, rows * p.width,
                         p.width, 0, sc.mimic, sc.tone, text ? &text : nullptr);
      phrase_not_read |= text != nullptr;
    });
  }
  finish(state, name, p, s.destination.data(), phrase_not_read);
}

void bench_pass_rgb8(benchmark::State& state, const page_kind& kind, const std::string& name,
                     const scenario& sc) {
  const page& p = get_page(kind).pixels;
  unsigned char* out = get_scratch(p).destination.data();
  bool phrase_not_read = false;
  for (auto _ : state) {
    for_each_band(p, [&](uint32_t y, uint32_t rows) {
      const size_t offset = size_t{y} * p.stride();
      const char* text = sc.phrase;
      process_rgb8(p.rgb.data() + offset, p.stride(), out + offset, p.stride(), p.width, rows,
                   sc.mimic, sc.tone, text ? &text : nullptr);
      phrase_not_read |= text != nullptr;
    });
  }
  finish(state, name, p, out, phrase_not_read);
}

// The pointer entry for a driver that reads each band into a buffer of its own and writes the
// results on from another: its slot arrays name the same samples on every call, so it fills
// them once, before the page. The two band copies are timed with the call; the fill is not.
// The pass still reads every slot on each call.
void bench_pass_kept_slots(benchmark::State& state, const page_kind& kind, const std::string& name,
                           const scenario& sc) {
  const page& p = get_page(kind).pixels;
  scratch& s = get_scratch(p);
  const size_t band_samples = size_t{band_rows} * p.stride();
  fill_slots(s.source_slots.data(), s.source_band.data(), band_samples);
  fill_slots(s.destination_slots.data(), s.destination_band.data(), band_samples);
  bool phrase_not_read = false;
  for (auto _ : state) {
    for_each_band(p, [&](uint32_t y, uint32_t rows) {
      const size_t offset = size_t{y} * p.stride();
      const size_t samples = size_t{rows} * p.stride();
      std::memcpy(s.source_band.data(), p.rgb.data() + offset, samples);
      const char* text = sc.phrase;
      process_mimic_data(s.source_slots.data(), s.destination_slots.data(), 3, rows * p.width,
                         p.width, 0, sc.mimic, sc.tone, text ? &text : nullptr);
      phrase_not_read |= text != nullptr;
      std::memcpy(s.destination.data() + offset, s.destination_band.data(), samples);
    });
  }
  finish(state, name, p, s.destination.data(), phrase_not_read);
}

// The page in three planes, as a driver that keeps planar bands holds it.
void split_planes(const page& p, unsigned char* planes) {
  const size_t n = p.pixel_count();
  for (size_t k = 0; k < n; ++k)
    for (size_t c = 0; c < 3; ++c) planes[c * n + k] = p.rgb[k * 3 + c];
}

void join_planes(const unsigned char* planes, size_t n, unsigned char* interleaved) {
  for (size_t k = 0; k < n; ++k)
    for (size_t c = 0; c < 3; ++c) interleaved[k * 3 + c] = planes[c * n + k];
}

// Points pixel k's three slots at sample k of each plane, from the band's first pixel on.
void fill_planar_slots(unsigned char** slots, unsigned char* planes, size_t page_pixels,
                       size_t first_pixel, size_t pixels) {
  unsigned char* red = planes + first_pixel;
  unsigned char* green = red + page_pixels;
  unsigned char* blue = green + page_pixels;
  for (size_t k = 0; k < pixels; ++k) {
    slots[3 * k] = red + k;
    slots[3 * k + 1] = green + k;
    slots[3 * k + 2] = blue + k;
  }
}

// The pointer entry on planar bands: each pixel's slots name one sample in each of three
// planes. The slots are filled before each call and timed with it, as for interleaved bands;
// the output is interleaved afterwards, untimed, so that its hash compares with the others.
void bench_pass_planar(benchmark::State& state, const page_kind& kind, const std::string& name,
                       const scenario& sc) {
  const page& p = get_page(kind).pixels;
  scratch& s = get_scratch(p);
  split_planes(p, s.source_planes.data());
  const size_t n = p.pixel_count();
  bool phrase_not_read = false;
  for (auto _ : state) {
    for_each_band(p, [&](uint32_t y, uint32_t rows) {
      const size_t first = size_t{y} * p.width, pixels = size_t{rows} * p.width;
      fill_planar_slots(s.source_slots.data(), s.source_planes.data(), n, first, pixels);
      fill_planar_slots(s.destination_slots.data(), s.destination_planes.data(), n, first, pixels);
      const char* text = sc.phrase;
      process_mimic_data(s.source_slots.data(), s.destination_slots.data(), 3, rows * p.width,
                         p.width, 0, sc.mimic, sc.tone, text ? &text : nullptr);
      phrase_not_read |= text != nullptr;
    });
  }
  join_planes(s.destination_planes.data(), n, s.destination.data());
  finish(state, name, p, s.destination.data(), phrase_not_read);
}

// Distinct colours per band, counted exactly, and the memo's hits, counted with the pass's own
// collection and memo: each band is one call, its colours collected in the pass's chunks (a run
// of one colour once), looked up, and the unknown ones remembered. Hits are counted whether or
// not the memo's trial would keep it.
band_statistics measure_bands(const page& p) {
  band_statistics stats;
  if (p.rgb.empty()) return stats;
  std::vector<unsigned char> seen(size_t{1} << 24, 0);
  std::vector<uint32_t> band_colours;
  using pixels_t = colorphrase::interleaved_pixels;
  constexpr int chunk = pixels_t::chunk;
  std::vector<uint32_t> colours(chunk + colorphrase::widest_batch_colours), results(chunk),
      unknown(chunk);
  std::vector<uint16_t> result_of(chunk), unknown_at(chunk);
  double distinct_sum = 0;
  uint64_t looked_up = 0, found = 0;
  int bands = 0;
  for_each_band(p, [&](uint32_t y, uint32_t rows) {
    const unsigned char* band = p.rgb.data() + size_t{y} * p.stride();
    const uint32_t count = rows * p.width;
    band_colours.clear();
    for (uint32_t k = 0; k < count; ++k) {
      const unsigned char* px = band + size_t{k} * 3;
      const uint32_t colour = colorphrase::pack_samples(px[0], px[1], px[2]);
      if (seen[colour] == 0) band_colours.push_back(colour);
      seen[colour] = 1;
    }
    distinct_sum += static_cast<double>(band_colours.size()) / count;
    for (uint32_t colour : band_colours) seen[colour] = 0;
    ++bands;

    const colorphrase::call_memo memo(true);
    if (memo.get() == nullptr) return;
    pixels_t pixels(band, nullptr, colorphrase::best_kernels().layouts);
    uint32_t last_colour = UINT32_MAX;
    for (uint32_t done = 0; done < count;) {
      const int limit = count - done < uint32_t{chunk} ? static_cast<int>(count - done) : chunk;
      int distinct = 0;
      done += static_cast<uint32_t>(
          pixels.collect(limit, colours.data(), result_of.data(), distinct, last_colour));
      const int missing = memo.get()->look_up(colorphrase::best_kernels(), colours.data(), distinct,
                                              results.data(), unknown.data(), unknown_at.data());
      memo.get()->remember(colorphrase::best_kernels(), unknown.data(), unknown_at.data(),
                           unknown.data(), missing, results.data());
      looked_up += static_cast<uint64_t>(distinct);
      found += static_cast<uint64_t>(distinct - missing);
    }
  });
  stats.distinct_share = bands > 0 ? distinct_sum / bands : 0;
  stats.memo_hit_share = looked_up > 0 ? static_cast<double>(found) / looked_up : 0;
  return stats;
}

// ---- Registration and summary -------------------------------------------------------------------

// The scenarios measured on planar bands too: the full one and the heaviest.
bool planar_scenario(const scenario& sc) {
  return std::strcmp(sc.name, "full") == 0 || std::strcmp(sc.name, "sentences8") == 0;
}

struct row_spec {
  std::string key;    // benchmark name below the page
  std::string label;  // summary label
};

std::vector<row_spec> all_rows() {
  std::vector<row_spec> rows = {
      {"memcpy", "memcpy"},
      {"floor/fill", "pointer fill (2 arrays)"},
      {"floor/copy", "floor: copy via pointers"},
      {"floor/convert", "floor: +byte-float-byte"},
      {"lcms/default", "LittleCMS 8-bit default"},
      {"lcms/nooptimize", "LittleCMS 8-bit NOOPTIMIZE"},
  };
  for (const scenario& sc : kScenarios)
    rows.push_back({std::string("pointers/") + sc.name, std::string("ptr  ") + sc.label});
  for (const scenario& sc : kScenarios)
    rows.push_back({std::string("rgb8/") + sc.name, std::string("rgb8 ") + sc.label});
  for (const scenario& sc : kScenarios)
    if (planar_scenario(sc))
      rows.push_back({std::string("planar/") + sc.name, std::string("ptr planar ") + sc.label});
  for (const scenario& sc : kScenarios)
    if (planar_scenario(sc))
      rows.push_back(
          {std::string("kept-slots/") + sc.name, std::string("ptr slots kept ") + sc.label});
  return rows;
}

void register_page(const page_kind& kind, const lcms_transforms& lcms) {
  const double min_time = kind.width * kind.height > 1000000 ? kMinTimeLarge : kMinTimeSmall;
  auto add = [&](const std::string& key, auto fn) {
    const std::string name = row_name(kind, key);
    benchmark::RegisterBenchmark(name.c_str(), [fn, name](benchmark::State& st) { fn(st, name); })
        ->MinTime(min_time)
        ->Unit(benchmark::kMillisecond);
  };
  const page_kind* ps = &kind;
  add("memcpy", [ps](benchmark::State& st, const std::string& n) { bench_memcpy(st, *ps, n); });
  add("floor/fill",
      [ps](benchmark::State& st, const std::string& n) { bench_pointer_fill(st, *ps, n); });
  add("floor/copy",
      [ps](benchmark::State& st, const std::string& n) { bench_pointer_floor<false>(st, *ps, n); });
  add("floor/convert",
      [ps](benchmark::State& st, const std::string& n) { bench_pointer_floor<true>(st, *ps, n); });
  cmsHTRANSFORM optimised = lcms.optimised;
  cmsHTRANSFORM unoptimised = lcms.unoptimised;
  add("lcms/default", [ps, optimised](benchmark::State& st, const std::string& n) {
    bench_lcms(st, *ps, n, optimised);
  });
  add("lcms/nooptimize", [ps, unoptimised](benchmark::State& st, const std::string& n) {
    bench_lcms(st, *ps, n, unoptimised);
  });
  for (const scenario& sc : kScenarios) {
    const scenario* s = &sc;
    add(std::string("pointers/") + sc.name, [ps, s](benchmark::State& st, const std::string& n) {
      bench_pass_pointers(st, *ps, n, *s);
    });
  }
  for (const scenario& sc : kScenarios) {
    const scenario* s = &sc;
    add(std::string("rgb8/") + sc.name,
        [ps, s](benchmark::State& st, const std::string& n) { bench_pass_rgb8(st, *ps, n, *s); });
  }
  for (const scenario& sc : kScenarios) {
    if (!planar_scenario(sc)) continue;
    const scenario* s = &sc;
    add(std::string("planar/") + sc.name,
        [ps, s](benchmark::State& st, const std::string& n) { bench_pass_planar(st, *ps, n, *s); });
  }
  for (const scenario& sc : kScenarios) {
    if (!planar_scenario(sc)) continue;
    const scenario* s = &sc;
    add(std::string("kept-slots/") + sc.name, [ps, s](benchmark::State& st, const std::string& n) {
      bench_pass_kept_slots(st, *ps, n, *s);
    });
  }
}

const row_result* find_result(const page_kind& kind, const std::string& key) {
  const auto it = results().find(row_name(kind, key));
  if (it == results().end() || !it->second.has_rate || it->second.rate <= 0) return nullptr;
  return &it->second;
}

double mpx(const row_result* r) { return r ? r->rate / 1e6 : 0.0; }

void print_ratio(const row_result* r, const row_result* base, int width = 9) {
  if (r && base)
    std::printf(" %*.3f", width, r->rate / base->rate);
  else
    std::printf(" %*s", width, "-");
}

void print_page_table(const page_kind& kind, const std::vector<row_spec>& rows) {
  bool any = false;
  for (const row_spec& row : rows) any = any || find_result(kind, row.key);
  if (!any) return;
  const page_entry& pe = get_page(kind);
  std::printf(
      "\n%s page, %u x %u = %.1f Mpx, %.1f%% of pixels repeat their left neighbour, %.1f%% "
      "distinct colours per band, %.1f%% memo hits\n",
      kind.name, kind.width, kind.height, pe.pixels.pixel_count() / 1e6, 100.0 * pe.repeat_share,
      100.0 * pe.bands.distinct_share, 100.0 * pe.bands.memo_hit_share);
  std::printf("  %-40s %9s %9s %9s %10s  %s\n", "row", "Mpx/s", "x lcms", "x floor", "x floor+cv",
              "output hash");
  const row_result* lcms = find_result(kind, "lcms/default");
  const row_result* floor = find_result(kind, "floor/copy");
  const row_result* floor_cv = find_result(kind, "floor/convert");
  for (const row_spec& row : rows) {
    const row_result* r = find_result(kind, row.key);
    if (!r) continue;
    std::printf("  %-40s %9.2f", row.label.c_str(), mpx(r));
    print_ratio(r, lcms);
    print_ratio(r, floor);
    print_ratio(r, floor_cv, 10);
    if (r->has_hash && row.key != "floor/fill") {
      std::printf("  %016" PRIx64, r->hash);
      const bool identity_row =
          row.key.ends_with("/identity") || row.key.starts_with("floor/") || row.key == "memcpy";
      if (identity_row) std::printf(r->hash == pe.hash ? " = source" : " DIFFERS FROM SOURCE");
      const size_t entry_end = row.key.find('/');
      if (row.key.starts_with("rgb8/") || row.key.starts_with("planar/") ||
          row.key.starts_with("kept-slots/")) {
        const auto twin =
            results().find(row_name(kind, "pointers/" + row.key.substr(entry_end + 1)));
        if (twin != results().end() && twin->second.has_hash)
          std::printf(twin->second.hash == r->hash ? " = ptr" : " DIFFERS FROM PTR");
      }
    }
    if (r->phrase_not_read) std::printf("  PHRASE NOT FULLY READ");
    std::printf("\n");
  }
}

struct target_line {
  std::string what;
  double value = 0;
  double goal = 0;
  bool known = false;
};

void print_target(const target_line& t) {
  if (t.known)
    std::printf("  %-58s %7.3f  (goal >= %.2f)  %s\n", t.what.c_str(), t.value, t.goal,
                t.value >= t.goal ? "met" : "NOT MET");
  else
    std::printf("  %-58s %7s  (goal >= %.2f)  not measured\n", t.what.c_str(), "-", t.goal);
}

target_line ratio_target(std::string what, const row_result* a, const row_result* b, double goal) {
  target_line t{std::move(what), 0, goal, a && b};
  if (t.known) t.value = a->rate / b->rate;
  return t;
}

void print_reported(const std::string& what, const row_result* a, const row_result* b) {
  if (a && b)
    std::printf("  %-58s %7.3f  (raise it)\n", what.c_str(), a->rate / b->rate);
  else
    std::printf("  %-58s %7s  not measured\n", what.c_str(), "-");
}

const page_kind& page_called(const char* name) {
  for (const page_kind& kind : kPages)
    if (std::strcmp(kind.name, name) == 0) return kind;
  std::abort();
}

// The targets on photographs: the full scenario through each entry against LittleCMS on every
// photograph page, the document's pointer entry, and the 8 sentences on uniform noise; then
// whether any pass row of any page is slower than LittleCMS.
void print_photo_targets() {
  std::printf("\nTargets on photographs (ratios of Mpx/s to LittleCMS's default transform)\n");
  struct entry_goal {
    const char* key;
    const char* tag;
    double goal;
  };
  const entry_goal full[] = {
      {"rgb8/full", "rgb8 full", 6.0},
      {"pointers/full", "ptr full, interleaved", 4.0},
      {"planar/full", "ptr full, planar", 3.0},
  };
  for (const char* name : {"flower", "tulips", "flower-grain"}) {
    const page_kind& kind = page_called(name);
    for (const entry_goal& e : full)
      print_target(ratio_target(std::string(e.tag) + ", " + name + " page",
                                find_result(kind, e.key), find_result(kind, "lcms/default"),
                                e.goal));
  }
  const page_kind& document = page_called("document-photos");
  print_target(ratio_target("ptr full, interleaved, document-photos page",
                            find_result(document, "pointers/full"),
                            find_result(document, "lcms/default"), 4.0));
  const page_kind& uniform = page_called("uniform");
  for (const char* key : {"rgb8/sentences8", "pointers/sentences8", "planar/sentences8"})
    print_target(ratio_target(std::string(key) + ", uniform page", find_result(uniform, key),
                              find_result(uniform, "lcms/default"), 1.5));
  int slower = 0;
  for (const page_kind& kind : kPages) {
    const row_result* lcms = find_result(kind, "lcms/default");
    if (!lcms) continue;
    for (const row_spec& row : all_rows()) {
      const bool pass_row = row.key.starts_with("pointers/") || row.key.starts_with("rgb8/") ||
                            row.key.starts_with("planar/") || row.key.starts_with("kept-slots/");
      const row_result* r = find_result(kind, row.key);
      if (!pass_row || !r || r->rate >= lcms->rate) continue;
      std::printf("  SLOWER THAN LittleCMS: %s/%s (%.3f)\n", kind.name, row.key.c_str(),
                  r->rate / lcms->rate);
      ++slower;
    }
  }
  if (slower == 0)
    std::printf("  every pass row of every page measured is at least LittleCMS's rate\n");
}

// The headline: per page, how its colours meet the pass and the main rows against LittleCMS.
void print_headline(const std::vector<const page_kind*>& pages) {
  std::printf(
      "\nHeadline (x LittleCMS default on the same page; distinct: colours per band of %u "
      "rows over its pixels; memo: lookups that hit)\n",
      band_rows);
  std::printf("  %-16s %8s %6s %8s %9s %9s %9s %9s %9s %9s\n", "page", "distinct", "memo", "lcms",
              "rgb8", "ptr", "planar", "rgb8 8s", "ptr 8s", "plan 8s");
  std::printf("  %-16s %8s %6s %8s %9s %9s %9s %9s %9s %9s\n", "", "", "", "Mpx/s", "full", "full",
              "full", "", "", "");
  for (const page_kind* kind : pages) {
    const row_result* lcms = find_result(*kind, "lcms/default");
    if (!lcms) continue;
    const page_entry& pe = get_page(*kind);
    std::printf("  %-16s %7.1f%% %5.1f%% %8.1f", kind->name, 100.0 * pe.bands.distinct_share,
                100.0 * pe.bands.memo_hit_share, mpx(lcms));
    for (const char* key : {"rgb8/full", "pointers/full", "planar/full", "rgb8/sentences8",
                            "pointers/sentences8", "planar/sentences8"})
      print_ratio(find_result(*kind, key), lcms);
    std::printf("\n");
  }
}

void print_targets() {
  const page_kind& photo = page_called("photo");
  const page_kind& grain = page_called("grain");
  const page_kind& document = page_called("document");
  print_photo_targets();
  std::printf("\nTargets of the fast pass on the drawn pages (ratios of Mpx/s)\n");
  for (const char* entry : {"pointers", "rgb8"}) {
    const std::string e = entry;
    const bool pointers = e == "pointers";
    const std::string tag = pointers ? "ptr " : "rgb8";
    for (const page_kind& kind : kPages) {
      const row_result* id = find_result(kind, e + "/identity");
      const row_result* cv = find_result(kind, "floor/convert");
      if (!id && !cv && &kind != &photo) continue;
      print_target(
          ratio_target(tag + " identity / floor+cv, " + kind.name + " page", id, cv, 0.67));
    }
    if (!pointers)
      print_target(ratio_target(tag + " identity / memcpy, photo page",
                                find_result(photo, e + "/identity"), find_result(photo, "memcpy"),
                                0.6));
    print_target(ratio_target(tag + " full / LittleCMS default, photo page",
                              find_result(photo, e + "/full"), find_result(photo, "lcms/default"),
                              pointers ? 2.5 : 6.0));
    print_target(ratio_target(tag + " full / LittleCMS default, grain page",
                              find_result(grain, e + "/full"), find_result(grain, "lcms/default"),
                              pointers ? 2.0 : 4.0));
    // The document's photo blocks bound its ratio to the photo page (bench/README.md), so its
    // full pass is reported against its own identity pass instead.
    print_reported(tag + " full / identity, document page", find_result(document, e + "/full"),
                   find_result(document, e + "/identity"));
  }
}

void print_summary(const std::vector<const page_kind*>& pages) {
  std::printf("\n==== Summary: one thread, one call per band of %u rows, Mpx per CPU second ====\n",
              band_rows);
  std::printf(
      "x lcms: to LittleCMS's default 8-bit transform on the same page; x floor: to the\n"
      "copy through the pointer arrays; x floor+cv: to that copy with the byte-float-byte\n"
      "conversion. Pointer rows include filling one band's pointer arrays per call.\n");
  const std::vector<row_spec> rows = all_rows();
  for (const page_kind* kind : pages) print_page_table(*kind, rows);
  print_headline(pages);
  print_targets();
  std::printf(
      "\nSettings: mimic curve %.2f with corners pulled inwards; tone (lightness, contrast,\n"
      "chroma, red, green, blue) = %.2f %.2f %.2f %.2f %.2f %.2f\n",
      kMimic[0], kTone[0], kTone[1], kTone[2], kTone[3], kTone[4], kTone[5]);
  std::printf("2 sentences: \"%s\"\n8 sentences: \"%s\"\n", kTwoSentences, kEightSentences);
}

// Takes this program's own flags out of argv, leaving the benchmark library's.
std::vector<const page_kind*> take_page_flags(int* argc, char** argv) {
  std::vector<const page_kind*> pages;
  std::string wanted;
  int out = 1;
  for (int i = 1; i < *argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quick")
      wanted = "small";
    else if (arg.starts_with("--pages="))
      wanted = arg.substr(8);
    else if (arg.starts_with("--band-rows="))
      band_rows = std::max(1, std::atoi(arg.c_str() + 12));
    else
      argv[out++] = argv[i];
  }
  *argc = out;
  for (const page_kind& kind : kPages) {
    if (wanted.empty() ||
        ("," + wanted + ",").find(std::string(",") + kind.name + ",") != std::string::npos)
      pages.push_back(&kind);
  }
  return pages;
}

// A reporter passed in by the program ignores --benchmark_color, so honour it here.
benchmark::ConsoleReporter::OutputOptions console_options(int argc, char** argv) {
  std::string color = "auto";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("--benchmark_color=")) color = arg.substr(18);
  }
  const bool use_color = color == "auto" ? isatty(STDOUT_FILENO) != 0
                                         : color == "true" || color == "yes" || color == "1";
  return use_color ? benchmark::ConsoleReporter::OO_ColorTabular
                   : benchmark::ConsoleReporter::OO_Tabular;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<const page_kind*> pages;
  for (const page_kind* kind : take_page_flags(&argc, argv)) {
    const page_entry& made = get_page(*kind);
    if (made.pixels.rgb.empty())
      std::fprintf(stderr, "page %s left out: %s\n", kind->name, made.error.c_str());
    else
      pages.push_back(kind);
  }
  const auto options = console_options(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (pages.empty()) {
    std::fprintf(stderr, "no page selected; pages are");
    for (const page_kind& kind : kPages) std::fprintf(stderr, " %s", kind.name);
    std::fprintf(stderr, "\n");
    return 1;
  }
  const lcms_transforms lcms = make_lcms_transforms();
  if (!lcms.optimised || !lcms.unoptimised) {
    std::fprintf(stderr, "cannot create the LittleCMS transforms\n");
    return 1;
  }
  for (const page_kind* kind : pages) register_page(*kind, lcms);
  summary_reporter reporter(options);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::fflush(stdout);
  print_summary(pages);
  cmsDeleteTransform(lcms.optimised);
  cmsDeleteTransform(lcms.unoptimised);
  benchmark::Shutdown();
  return 0;
}
