// SPDX-License-Identifier: Apache-2.0
// A print job of four photograph pages through one prepared adjustment, against the per-call
// functions and LittleCMS's default 8-bit transform in the same run. A driver prepares the
// adjustment once per job and hands it every band of every page: the first page fills the kept
// colours, the later pages mostly read them. One thread, bands of 64 rows, the full scenario
// (mimic, tone and two sentences). Pointer rows include filling the band's slots, as a driver
// must, except the last: a driver with band buffers of its own fills its slots once and copies
// each band in and out (timed). Every output is compared with the per-call output: a mismatch fails
// the run.
//
// Usage: colorphrase_bench_job [--quick]   (--quick: 300-dpi pages instead of 600-dpi)
#include <lcms2.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "colorphrase/colorphrase.h"
#include "pages.h"
#include "photo_pages.h"
#include "scenario.h"

namespace {

using colorphrase::bench::page;

constexpr uint32_t band_rows = 64;

// Four camera photographs from Debian's libjxl-testdata, each enlarged to fill a page.
const char* const photo_files[] = {
    "jxl/flower/flower.png",
    "external/wesaturate/500px/tmshre_riaphotographs_srgb8.png",
    "external/wesaturate/500px/cvo9xd_keong_macan_srgb8.png",
    "external/wesaturate/500px/u76c0g_bliznaca_srgb8.png",
};

std::string photo_dir() {
  const char* dir = std::getenv("BENCH_PHOTO_DIR");
  return dir != nullptr && *dir != '\0' ? dir : "/usr/share/libjxl-testdata";
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One way of running a band: rows of `p` from y, `rows` tall, into `out` at the same offset.
using band_fn = std::function<void(const page& p, uint32_t y, uint32_t rows, unsigned char* out)>;

struct job_timing {
  double first_page = 0;   // seconds
  double later_pages = 0;  // seconds, pages 2..4
  bool same_bytes = true;  // every page's output equals the per-call output
};

// Runs the whole job band by band; `expected` (one output per page) is filled when empty and
// compared with otherwise.
job_timing run_job(const std::vector<page>& pages, const band_fn& band,
                   std::vector<std::vector<unsigned char>>& expected) {
  job_timing t;
  const bool filling = expected.empty();
  std::vector<unsigned char> out;
  for (size_t i = 0; i < pages.size(); ++i) {
    const page& p = pages[i];
    out.assign(p.rgb.size(), 0);
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t y = 0; y < p.height; y += band_rows)
      band(p, y, std::min(band_rows, p.height - y), out.data());
    (i == 0 ? t.first_page : t.later_pages) += seconds_since(start);
    if (filling)
      expected.push_back(out);
    else
      t.same_bytes = t.same_bytes && out == expected[i];
  }
  return t;
}

// A band's pointer slots, filled for every band as a driver fills them.
struct band_slots {
  std::vector<unsigned char*> source, destination;
  void fill(const page& p, uint32_t y, uint32_t rows, unsigned char* out) {
    const size_t offset = size_t{y} * p.stride(), samples = size_t{rows} * p.stride();
    source.resize(samples);
    destination.resize(samples);
    auto* from = const_cast<unsigned char*>(p.rgb.data()) + offset;
    for (size_t i = 0; i < samples; ++i) source[i] = from + i;
    for (size_t i = 0; i < samples; ++i) destination[i] = out + offset + i;
  }
};

// A driver's own band buffers: each band is read into one and its results written on from the
// other, so the slots name the same samples on every call and are filled once, at the first band.
struct kept_band_slots {
  std::vector<unsigned char> source_band, destination_band;
  std::vector<unsigned char*> source, destination;
  void run(const page& p, uint32_t y, uint32_t rows, unsigned char* out,
           const std::function<void(size_t pixels)>& call) {
    const size_t band_samples = size_t{band_rows} * p.stride();
    if (source.size() != band_samples) {
      source_band.assign(band_samples, 0);
      destination_band.assign(band_samples, 0);
      source.resize(band_samples);
      destination.resize(band_samples);
      for (size_t i = 0; i < band_samples; ++i) source[i] = source_band.data() + i;
      for (size_t i = 0; i < band_samples; ++i) destination[i] = destination_band.data() + i;
    }
    const size_t offset = size_t{y} * p.stride(), samples = size_t{rows} * p.stride();
    std::memcpy(source_band.data(), p.rgb.data() + offset, samples);
    call(size_t{rows} * p.width);
    std::memcpy(out + offset, destination_band.data(), samples);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const uint32_t width = quick ? 2550 : colorphrase::bench::kLetterWidth;
  const uint32_t height = quick ? 3300 : colorphrase::bench::kLetterHeight;
  std::vector<page> pages;
  for (const char* file : photo_files) {
    page photo;
    std::string error;
    if (!colorphrase::bench::read_photograph(photo_dir() + "/" + file, photo, error)) {
      std::printf("job of photographs skipped: %s (install libjxl-testdata)\n", error.c_str());
      return 0;
    }
    pages.push_back(colorphrase::bench::enlarge_to_fill(photo, width, height));
  }
  namespace sc = colorphrase::bench;
  const float* mimic = sc::kMimic;
  const float* tone = sc::kTone;
  const char* const phrase = sc::kTwoSentences;

  cmsHPROFILE srgb_in = cmsCreate_sRGBProfile();
  cmsHPROFILE abstract = cmsCreateBCHSWabstractProfile(17, 0.0, 1.1, 0.0, 30.0, 0, 0);
  cmsHPROFILE srgb_out = cmsCreate_sRGBProfile();
  cmsHPROFILE chain[3] = {srgb_in, abstract, srgb_out};
  cmsHTRANSFORM lcms =
      cmsCreateMultiprofileTransform(chain, 3, TYPE_RGB_8, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);

  band_slots slots;
  kept_band_slots kept;
  struct row {
    const char* label;
    bool prepared;  // the adjustment is made once per job, inside the timing of the first page
    band_fn band;
    job_timing timing;
  };
  colorphrase_adjustment* adjustment = nullptr;
  const auto lcms_band = [&](const page& p, uint32_t y, uint32_t rows, unsigned char* out) {
    const size_t offset = size_t{y} * p.stride();
    cmsDoTransform(lcms, p.rgb.data() + offset, out + offset, rows * p.width);
  };
  const auto rows_per_call = [&](const page& p, uint32_t y, uint32_t rows, unsigned char* out) {
    const size_t offset = size_t{y} * p.stride();
    const char* text = phrase;
    process_rgb8(p.rgb.data() + offset, p.stride(), out + offset, p.stride(), p.width, rows, mimic,
                 tone, &text);
  };
  const auto rows_prepared = [&](const page& p, uint32_t y, uint32_t rows, unsigned char* out) {
    const size_t offset = size_t{y} * p.stride();
    colorphrase_adjustment_process_rgb8(adjustment, p.rgb.data() + offset, p.stride(), out + offset,
                                        p.stride(), p.width, rows);
  };
  const auto pointers_per_call = [&](const page& p, uint32_t y, uint32_t rows, unsigned char* out) {
    slots.fill(p, y, rows, out);
    const char* text = phrase;
    process_mimic_data(slots.source.data(), slots.destination.data(), 3, rows * p.width, p.width, 0,
                       mimic, tone, &text);
  };
  const auto pointers_prepared = [&](const page& p, uint32_t y, uint32_t rows, unsigned char* out) {
    slots.fill(p, y, rows, out);
    colorphrase_adjustment_process(adjustment, slots.source.data(), slots.destination.data(), 3,
                                   rows * p.width, p.width, 0);
  };
  const auto pointers_kept = [&](const page& p, uint32_t y, uint32_t rows, unsigned char* out) {
    kept.run(p, y, rows, out, [&](size_t pixels) {
      colorphrase_adjustment_process(adjustment, kept.source.data(), kept.destination.data(), 3,
                                     static_cast<uint32_t>(pixels), p.width, 0);
    });
  };
  std::vector<row> rows = {
      {"LittleCMS 8-bit default", false, lcms_band, {}},
      {"rows, one call per band (process_rgb8)", false, rows_per_call, {}},
      {"rows, prepared adjustment", true, rows_prepared, {}},
      {"pointers, one call per band", false, pointers_per_call, {}},
      {"pointers, prepared adjustment", true, pointers_prepared, {}},
      {"pointers, prepared, slots kept across bands", true, pointers_kept, {}},
  };

  std::vector<std::vector<unsigned char>> lcms_out, expected;
  bool exact = true;
  for (row& r : rows) {
    if (r.prepared) {
      // A fresh adjustment for each job, made inside the first page's time.
      const auto start = std::chrono::steady_clock::now();
      const char* text = phrase;
      adjustment = colorphrase_adjustment_new(mimic, tone, &text);
      const double made = seconds_since(start);
      r.timing = run_job(pages, r.band, expected);
      r.timing.first_page += made;
      colorphrase_adjustment_free(adjustment);
      adjustment = nullptr;
    } else {
      r.timing = run_job(pages, r.band, r.band.target<decltype(lcms_band)>() ? lcms_out : expected);
    }
    exact = exact && r.timing.same_bytes;
  }
  cmsDeleteTransform(lcms);
  cmsCloseProfile(srgb_in);
  cmsCloseProfile(abstract);
  cmsCloseProfile(srgb_out);

  const double page_mpx = static_cast<double>(pages[0].pixel_count()) / 1e6;
  const double lcms_later = 3 * page_mpx / rows[0].timing.later_pages;
  std::printf(
      "\nA job of 4 photograph pages (%u x %u, libjxl-testdata), full scenario, one thread,"
      " %u-row bands\n",
      width, height, band_rows);
  std::printf("  %-42s %12s %12s %16s\n", "row", "page 1 Mpx/s", "2-4 Mpx/s", "2-4 x LittleCMS");
  for (const row& r : rows) {
    const double first = page_mpx / r.timing.first_page;
    const double later = 3 * page_mpx / r.timing.later_pages;
    std::printf("  %-42s %12.1f %12.1f %16.2f\n", r.label, first, later, later / lcms_later);
  }
  std::printf("  every output of the colorphrase rows: %s\n",
              exact ? "the same bytes as one call per band" : "MISMATCH");
  return exact ? 0 : 1;
}
