// SPDX-License-Identifier: Apache-2.0
#include "raster_pass.h"

#include <cups/raster.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/band_queue.h"
#include "encoding_check.h"
#include "filter_log.h"
#include "output_header.h"
#include "page_geometry.h"
#include "stream_reader.h"
#include "stream_writer.h"

namespace colorphrase::cups {

namespace {

std::string page_label(int page) { return "page " + std::to_string(page); }

// How a job that stops at `page` ends, for its ERROR line.
std::string job_ends_at(int page) {
  if (page == 1) return "; the job ends here, before any page";
  if (page == 2) return "; the job ends here, after page 1, which is complete";
  if (page == 3) return "; the job ends here, after pages 1 and 2, which are complete";
  return "; the job ends here, after pages 1 to " + std::to_string(page - 1) +
         ", which are complete";
}

// Lines are read, adjusted and written a band at a time: enough lines for every thread to
// take several pass calls of default_band_rows, few enough that the buffer stays a few MiB
// whatever the page.
constexpr size_t band_bytes = size_t{4} << 20;

std::string libcups_error() {
  const char* text = cupsRasterErrorString();
  std::string out = text != nullptr ? text : "";
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out.empty() ? "rejected by libcups" : out;
}

std::string errno_text(int error) { return std::strerror(error != 0 ? error : EIO); }

// One job's stream, page by page. Each step that fails logs its ERROR line and clears ok.
class page_loop {
 public:
  page_loop(int input_fd, int output_fd, const prepared_pass* pass, size_t threads)
      : reader_(input_fd),
        writer_(output_fd),
        pass_(pass),
        threads_(std::max<size_t>(threads, 1)) {}
  page_loop(const page_loop&) = delete;
  page_loop& operator=(const page_loop&) = delete;
  ~page_loop() {
    if (out_ != nullptr) cupsRasterClose(out_);
    if (in_ != nullptr) cupsRasterClose(in_);
  }

  raster_outcome run() {
    if (!open_input()) return outcome_;
    cups_page_header2_t header;
    while (outcome_.ok && read_header(header)) {
      const int page = outcome_.pages + 1;
      const page_geometry geometry = read_geometry(header);
      log_message(log_level::debug, page_label(page) + ": " + geometry.describe());
      if (!start_page(page, header, geometry) || !pass_lines(page, geometry)) break;
      outcome_.pages = page;
      delivered_at_page_end_ = reader_.delivered();
      reader_.expect_header_at(delivered_at_page_end_);
    }
    finish();
    return outcome_;
  }

 private:
  void fail(const std::string& message) {
    log_message(log_level::error, message);
    outcome_.ok = false;
  }

  // The ERROR line of a header that cannot be used; the job ends there.
  void refuse_header(int page, const std::string& why) {
    fail("the header of " + page_label(page) + " is not valid: " + why + job_ends_at(page));
  }

  // False when there is nothing to read: an empty input (a warning), or none that libcups
  // takes for raster (an error).
  bool open_input() {
    in_ = cupsRasterOpenIO(&stream_reader::callback, &reader_, CUPS_RASTER_READ);
    if (in_ != nullptr) {
      delivered_at_page_end_ = reader_.delivered();
      return true;
    }
    if (reader_.error() != 0) {
      fail("cannot read the input: " + errno_text(reader_.error()));
    } else if (reader_.delivered() == 0) {
      log_message(log_level::warning, "the input is empty; there are no pages");
    } else {
      fail("the input is not a CUPS raster stream");
    }
    return false;
  }

  bool open_output(const cups_page_header2_t* first_page) {
    mode_ = output_mode(reader_.sync(), first_page);
    out_ = cupsRasterOpenIO(&stream_writer::callback, &writer_, mode_);
    if (out_ == nullptr) fail("cannot write the output: " + errno_text(writer_.error()));
    return out_ != nullptr;
  }

  // The next page's header; false at the end of the stream, or when it cannot be read (which
  // is logged).
  bool read_header(cups_page_header2_t& header) {
    if (cupsRasterReadHeader2(in_, &header)) return true;
    const int page = outcome_.pages + 1;
    if (!reader_.refusal().empty()) {
      refuse_header(page, reader_.refusal());
    } else if (reader_.error() != 0) {
      fail("cannot read the header of " + page_label(page) + ": " + errno_text(reader_.error()));
    } else if (reader_.reached_end() && reader_.delivered() == delivered_at_page_end_) {
      // The stream ended between two pages: the normal end.
    } else if (reader_.reached_end()) {
      fail("the input ends inside the header of " + page_label(page) + job_ends_at(page));
    } else {
      refuse_header(page, libcups_error());
    }
    return false;
  }

  // Checks the page's header and writes it. A header that is wrong cannot be copied either:
  // its lines are of unknown length, so the rest of the stream cannot be found and the job
  // ends after the pages before it.
  bool start_page(int page, const cups_page_header2_t& header, const page_geometry& geometry) {
    if (const std::string problem = geometry_problem(geometry); !problem.empty()) {
      refuse_header(page, problem);
      return false;
    }
    if (out_ == nullptr && !open_output(&header)) return false;
    cups_page_header2_t written = header_to_write(mode_, header, reader_.apple_page_count());
    if (const std::string problem = encoding_problem(mode_, written); !problem.empty()) {
      fail(page_label(page) + " cannot be passed on: " + problem + job_ends_at(page));
      return false;
    }
    if (pass_ != nullptr && !geometry.is_rgb8_chunky() &&
        warned_kinds_.insert(geometry.kind()).second) {
      log_message(log_level::warning,
                  page_label(page) + " is " + geometry.kind() +
                      ": the filter adjusts 8-bit chunky RGB only, so this job's pages of that "
                      "kind pass through unchanged");
    }
    if (!cupsRasterWriteHeader2(out_, &written)) {
      fail("cannot write the header of " + page_label(page));
      return false;
    }
    return true;
  }

  // The page's lines, a band at a time: read, adjusted when the pass takes them, written. With
  // several threads, while the threads adjust one band this thread writes the band before it
  // and reads the band after it, so that reading and writing, which only it does, overlap the
  // pass.
  bool pass_lines(int page, const page_geometry& geometry) {
    const size_t bytes_per_line = geometry.bytes_per_line;
    const uint64_t lines = geometry.lines();
    const bool adjust = pass_ != nullptr && geometry.is_rgb8_chunky();
    if (adjust && threads_ > 1 && !workers_) workers_.emplace(threads_ - 1);
    const size_t buffers = adjust && workers_ && workers_->threads() > 1 ? bands_.size() : 1;
    // The checks bound a line; a band holds as many lines as fit in band_bytes (at least one).
    const size_t band_lines = std::max<size_t>(
        1, std::min(tools::default_band_rows * threads_, band_bytes / bytes_per_line));
    for (size_t i = 0; i < bands_.size(); ++i)
      bands_[i].resize(i < buffers ? band_lines * bytes_per_line : 0);

    uint64_t read = 0, written = 0;
    // The band read last and the one before it, still to be written: (buffer, lines).
    size_t current = 0, current_lines = read_band(current, band_lines, lines, read, bytes_per_line);
    std::optional<std::pair<size_t, size_t>> unwritten;
    auto write = [&](size_t buffer, size_t count) {
      if (cupsRasterWritePixels(out_, bands_[buffer].data(), count * bytes_per_line) !=
          count * bytes_per_line) {
        fail("cannot write " + page_label(page) + ": " + errno_text(writer_.error()));
        return false;
      }
      written += count;
      return true;
    };
    while (current_lines > 0) {
      unsigned char* band = bands_[current].data();
      const size_t next = (current + 1) % buffers;
      const bool more = read < lines && current_lines == std::min<uint64_t>(band_lines, lines);
      size_t next_lines = 0;
      if (buffers == 1) {
        if (adjust) adjust_work(band, geometry.width, bytes_per_line)(0, current_lines);
        if (!write(current, current_lines)) return false;
      } else {
        const tools::band_work work = adjust_work(band, geometry.width, bytes_per_line);
        workers_->start(current_lines, tools::rows_per_call(current_lines, threads_), work);
        const bool wrote = !unwritten || write(unwritten->first, unwritten->second);
        if (wrote && more) next_lines = read_band(next, band_lines, lines, read, bytes_per_line);
        workers_->finish();
        if (!wrote) return false;
        unwritten = {current, current_lines};
      }
      if (buffers == 1 && more)
        next_lines = read_band(next, band_lines, lines, read, bytes_per_line);
      current = next;
      current_lines = next_lines;
    }
    if (unwritten && !write(unwritten->first, unwritten->second)) return false;
    if (written == lines) return true;
    std::string message = "the input ends inside " + page_label(page) + " after line " +
                          std::to_string(written) + " of " + std::to_string(lines);
    if (reader_.error() != 0) message += std::string(": ") + std::strerror(reader_.error());
    fail(message);
    return false;
  }

  // The next band of the page's `lines` (up to `band_lines`, counted in `read`) into buffer
  // `buffer`; fewer only where the input ends.
  size_t read_band(size_t buffer, size_t band_lines, uint64_t lines, uint64_t& read,
                   size_t bytes_per_line) {
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(band_lines, lines - read));
    unsigned char* band = bands_[buffer].data();
    size_t got = 0;
    while (got < wanted && cupsRasterReadPixels(in_, band + got * bytes_per_line, bytes_per_line) ==
                               bytes_per_line) {
      ++got;
    }
    read += got;
    return got;
  }

  // Lines [first, last) of `band` through the pass.
  tools::band_work adjust_work(unsigned char* band, uint32_t width, size_t bytes_per_line) const {
    const prepared_pass& pass = *pass_;
    return [&pass, band, width, bytes_per_line](size_t first, size_t last) {
      unsigned char* rows = band + first * bytes_per_line;
      run_rows(rows, bytes_per_line, rows, bytes_per_line, width,
               static_cast<uint32_t>(last - first), pass);
    };
  }

  void finish() {
    // A stream without pages still gets its sync word, as the input had one.
    if (out_ == nullptr && outcome_.ok) open_output(nullptr);
    if (out_ != nullptr) {
      cupsRasterClose(out_);
      out_ = nullptr;
    }
    if (writer_.error() != 0 && outcome_.ok)
      fail("cannot write the output: " + errno_text(writer_.error()));
  }

  stream_reader reader_;
  stream_writer writer_;
  const prepared_pass* pass_;
  size_t threads_;
  std::optional<tools::band_workers> workers_;  // made for the first page adjusted on threads
  cups_raster_t* in_ = nullptr;
  cups_raster_t* out_ = nullptr;
  cups_mode_t mode_ = CUPS_RASTER_WRITE;
  raster_outcome outcome_;
  // The band being adjusted; with several threads also the one before it, being written, and
  // the one after it, being read.
  std::array<std::vector<unsigned char>, 3> bands_;
  std::set<std::string> warned_kinds_;  // one warning per kind of page a job cannot adjust
  uint64_t delivered_at_page_end_ = 0;
};

}  // namespace

raster_outcome filter_raster(int input_fd, int output_fd, const prepared_pass* pass,
                             size_t threads) {
  return page_loop(input_fd, output_fd, pass, threads).run();
}

}  // namespace colorphrase::cups
