// SPDX-License-Identifier: Apache-2.0
#include "raster_driver.h"

#include <cups/raster.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/band_queue.h"
#include "common/core_interface.h"
#include "grey_rows.h"
#include "job_log.h"
#include "job_settings_reader.h"
#include "page_geometry.h"
#include "phrase_limits.h"
#include "server_system.h"

namespace colorphrase::printer_app {

namespace {

// A band of lines: enough for every thread to take a few pass calls of many pixels each, small
// enough that the buffer stays a few MiB whatever the page.
constexpr size_t band_bytes = size_t{4} << 20;

// Chosen again for each page by start_page and read by flush_band. A job without a pass keeps
// pass_through for all its pages.
enum class page_treatment { pass_through, rgb, grey };

// Everything one job keeps between callbacks. The pass points into `report` and `phrase`, so
// the object stays where it was made.
struct job_state {
  cups::settings_report report;
  std::optional<cups::capped_phrase> phrase;
  // Points into the string held by `phrase`, and the pass is given the address of this pointer, so
  // neither may be changed or moved while the pass is in use.
  const char* text = nullptr;
  std::optional<prepared_pass> pass;
  bool told_pass_through = false;
  // RGB bands are adjusted on `threads` threads, the job's own among them; the bytes do not
  // depend on their number.
  size_t threads = 1;
  std::optional<tools::band_workers> workers;

  cups_raster_t* output = nullptr;
  pappl_device_t* device = nullptr;
  bool write_failed = false;

  page_treatment treatment = page_treatment::pass_through;
  cups::page_geometry geometry;
  std::vector<uint8_t> band;
  std::vector<uint8_t> scratch;
  size_t band_lines = 1;
  // Both the number of rows waiting and the index where the next row goes. start_page and
  // flush_band set it back to 0.
  size_t lines_in_band = 0;
};

// The raster stream calls this with the job_state as its context. A short write counts as a
// failure just as a negative result does, and write_failed is not cleared again, so one failure
// makes every later flush of a non-empty band, and end_job, report failure.
ssize_t write_to_device(void* self, unsigned char* data, size_t length) {
  auto* state = static_cast<job_state*>(self);
  const ssize_t put = papplDeviceWrite(state->device, data, length);
  if (put < 0 || static_cast<size_t>(put) != length) state->write_failed = true;
  return put;
}

// The state stays owned by the job from the end of start_job until end_job takes it back. The page
// callbacks only borrow it.
job_state* state_of(pappl_job_t* job) { return static_cast<job_state*>(papplJobGetData(job)); }

// The folder of the presets jobs name.
std::string preset_folder_of(pappl_job_t* job) {
  pappl_pr_driver_data_t data;
  papplPrinterGetDriverData(papplJobGetPrinter(job), &data);
  return data.extension != nullptr ? static_cast<const app_context*>(data.extension)->preset_folder
                                   : std::string();
}

// Reports what the settings reader found, then builds the pass from it. When it returns early,
// `pass` stays empty, and that alone makes start_page leave the pages unchanged.
void prepare(pappl_job_t* job, job_state& state) {
  for (const auto& warning : state.report.warnings) log_job(job, PAPPL_LOGLEVEL_WARN, warning);
  for (const auto& note : state.report.notes) log_job(job, PAPPL_LOGLEVEL_INFO, note);
  for (const auto& error : state.report.errors) {
    log_job(job, PAPPL_LOGLEVEL_ERROR, error + "; the pages pass through unchanged");
    papplJobSetMessage(job, "%s", (error + "; the pages pass through unchanged").c_str());
    // The job still completes; the reason is how a client learns its pages were not adjusted.
    papplJobSetReasons(job, PAPPL_JREASON_ERRORS_DETECTED, PAPPL_JREASON_NONE);
  }
  const auto& settings = state.report.settings;
  // One error drops the whole adjustment, not just the setting at fault: a valid tone beside a bad
  // mimic block is not applied either.
  if (!state.report.errors.empty() || !settings.any()) return;
  if (settings.text) {
    state.phrase = cups::cap_phrase(*settings.text);
    report_phrase(job, *state.phrase, settings.text_source);
    // Taken only after the phrase is stored in the state, because the pointer must refer to the
    // stored string and not to a temporary one.
    state.text = state.phrase->text.c_str();
  }
  // The phrase is read here, once per job, not per page or band.
  state.pass.emplace(settings.mimic ? settings.mimic->data() : nullptr,
                     settings.tone ? settings.tone->data() : nullptr,
                     state.phrase ? &state.text : nullptr);
  // More threads than cores only share them; the job's count is a most.
  const size_t cores = tools::available_cores();
  // On 4 cores, a setting of 0 gives 4 threads, 2 gives 2 and 8 is cut to 4.
  state.threads = settings.threads == 0 ? cores : std::min(settings.threads, cores);
  // One worker fewer than the thread count, since the calling thread takes a share. With one
  // thread no workers are made and adjust_rgb_band runs the rows itself.
  if (state.threads > 1) state.workers.emplace(state.threads - 1);
  log_job(
      job, PAPPL_LOGLEVEL_DEBUG,
      "adjusting on " + std::to_string(state.workers ? state.workers->threads() : 1) + " threads");
}

// The band's `rows` RGB lines through the pass, shared by the job's threads.
void adjust_rgb_band(job_state& state, uint32_t rows) {
  const size_t stride = state.geometry.bytes_per_line;
  const uint32_t width = state.geometry.width;
  const prepared_pass& pass = *state.pass;
  uint8_t* band = state.band.data();
  // Takes the rows from `first` up to but not including `last`, and adjusts them in place. With a
  // stride of 300, the range 8 to 16 starts at byte 2400 and covers 8 rows.
  const tools::band_work work = [&](size_t first, size_t last) {
    uint8_t* lines = band + first * stride;
    run_rows(lines, stride, lines, stride, width, static_cast<uint32_t>(last - first), pass);
  };
  if (!state.workers) {
    work(0, rows);
    return;
  }
  state.workers->start(rows, tools::rows_per_call(rows, state.workers->threads()), work);
  // Has to come before the return: `work` refers to locals of this function, and flush_band writes
  // the band out next.
  state.workers->finish();
}

// Adjusts the waiting rows as the page's treatment asks, then writes them. An empty band is a
// success, which is what end_page meets when the page height is a multiple of band_lines.
bool flush_band(job_state& state) {
  if (state.lines_in_band == 0) return true;
  const auto rows = static_cast<uint32_t>(state.lines_in_band);
  const size_t stride = state.geometry.bytes_per_line;
  if (state.treatment == page_treatment::rgb) {
    adjust_rgb_band(state, rows);
  } else if (state.treatment == page_treatment::grey) {
    run_grey_rows(state.band.data(), stride, state.geometry.width, rows, *state.pass,
                  state.scratch);
  }
  const size_t bytes = state.lines_in_band * stride;
  // Reset before the write, so that after a failure a later flush finds an empty band and does not
  // send the same rows twice.
  state.lines_in_band = 0;
  return cupsRasterWritePixels(state.output, state.band.data(), bytes) == bytes &&
         !state.write_failed;
}

}  // namespace

// The state is made on the heap before anything points into it, so its address holds when
// ownership passes to the job. On failure the unique_ptr frees it and the job's data is never set.
bool start_job(pappl_job_t* job, pappl_pr_options_t* /*options*/, pappl_device_t* device) {
  auto state = std::make_unique<job_state>();
  state->report = read_job_settings(job, preset_folder_of(job));
  prepare(job, *state);
  // write_to_device reads this field, so it is set before the stream is opened on that callback.
  state->device = device;
  state->output = cupsRasterOpenIO(&write_to_device, state.get(), CUPS_RASTER_WRITE_PWG);
  if (state->output == nullptr) {
    log_job(job, PAPPL_LOGLEVEL_ERROR, "cannot start PWG raster output to the device");
    return false;
  }
  papplJobSetData(job, state.release());
  return true;
}

bool start_page(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* /*device*/,
                unsigned page) {
  job_state& state = *state_of(job);
  state.geometry = cups::read_geometry(options->header);
  if (const std::string problem = cups::geometry_problem(state.geometry); !problem.empty()) {
    log_job(job, PAPPL_LOGLEVEL_ERROR,
            "page " + std::to_string(page) + " cannot be printed: " + problem);
    return false;
  }
  // Decided anew per page, since one job may mix kinds of page.
  state.treatment = page_treatment::pass_through;
  if (state.pass) {
    if (state.geometry.is_rgb8_chunky()) {
      state.treatment = page_treatment::rgb;
    } else if (state.geometry.is_grey8()) {
      state.treatment = page_treatment::grey;
    } else if (!state.told_pass_through) {
      state.told_pass_through = true;
      log_job(job, PAPPL_LOGLEVEL_WARN,
              "page " + std::to_string(page) + " is " + state.geometry.kind() +
                  ": the queue adjusts 8-bit RGB and grey pages only, so this job's pages of "
                  "other kinds pass through unchanged");
    }
  }
  log_job(job, PAPPL_LOGLEVEL_DEBUG,
          "page " + std::to_string(page) + ": " + state.geometry.describe());
  const size_t stride = state.geometry.bytes_per_line;
  const size_t threads = state.workers ? state.workers->threads() : 1;
  // The smaller of two limits: a number of rows per thread, and the rows that fit in 4 MiB. A
  // stride of 7650 bytes allows at most 548 rows. A stride above 4 MiB divides to 0, which is
  // raised to one row.
  state.band_lines =
      std::max<size_t>(1, std::min(tools::default_band_rows * threads, band_bytes / stride));
  state.band.resize(state.band_lines * stride);
  state.lines_in_band = 0;
  // The header goes out with the values the framework gave, because the adjustment changes pixel
  // values and not the page's size or format.
  cups_page_header2_t header = options->header;
  if (!cupsRasterWriteHeader2(state.output, &header) || state.write_failed) {
    log_job(job, PAPPL_LOGLEVEL_ERROR,
            "cannot write the header of page " + std::to_string(page) + " to the device");
    return false;
  }
  return true;
}

// Rows are placed in order of arrival, not by their line number, so lines must come top to bottom.
// Each must hold at least bytes_per_line bytes.
bool write_line(pappl_job_t* job, pappl_pr_options_t* /*options*/, pappl_device_t* /*device*/,
                unsigned /*y*/, const unsigned char* line) {
  job_state& state = *state_of(job);
  const size_t stride = state.geometry.bytes_per_line;
  std::copy(line, line + stride, state.band.begin() + state.lines_in_band * stride);
  if (++state.lines_in_band < state.band_lines) return true;
  if (flush_band(state)) return true;
  log_job(job, PAPPL_LOGLEVEL_ERROR, "cannot write to the device");
  return false;
}

bool end_page(pappl_job_t* job, pappl_pr_options_t* /*options*/, pappl_device_t* /*device*/,
              unsigned page) {
  job_state& state = *state_of(job);
  // Sends the rows that did not fill a band: 1000 lines in bands of 300 leave 100 for this call.
  if (flush_band(state)) return true;
  log_job(job, PAPPL_LOGLEVEL_ERROR,
          "cannot write the end of page " + std::to_string(page) + " to the device");
  return false;
}

bool end_job(pappl_job_t* job, pappl_pr_options_t* /*options*/, pappl_device_t* device) {
  // Takes ownership back from the job, and the job's pointer is cleared so that it does not
  // outlive the object.
  std::unique_ptr<job_state> state(state_of(job));
  papplJobSetData(job, nullptr);
  if (state == nullptr) return false;
  // Closed while the state still exists, since the stream holds it as its callback context, and
  // before the device flush, so that whatever closing writes is flushed as well.
  cupsRasterClose(state->output);
  papplDeviceFlush(device);
  return !state->write_failed;
}

}  // namespace colorphrase::printer_app
