// SPDX-License-Identifier: Apache-2.0
#include "raster_pass.h"

#include <cups/raster.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/core_interface.h"
#include "encoding_check.h"
#include "filter_log.h"
#include "page_geometry.h"
#include "stream_reader.h"

namespace colorphrase::cups {

namespace {

class stream_writer {
 public:
  explicit stream_writer(int fd) : fd_(fd) {}

  static ssize_t callback(void* self, unsigned char* data, size_t length) {
    return static_cast<stream_writer*>(self)->write(data, length);
  }

  int error() const { return error_; }

 private:
  ssize_t write(const unsigned char* data, size_t length) {
    size_t done = 0;
    while (done < length) {
      const ssize_t put = ::write(fd_, data + done, length - done);
      if (put < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        return -1;
      }
      done += static_cast<size_t>(put);
    }
    return static_cast<ssize_t>(length);
  }

  int fd_;
  int error_ = 0;
};

// The output keeps the input's encoding, so that the next filter sees what it would have
// seen without us.
cups_mode_t output_mode(uint32_t sync, const cups_page_header2_t* first_page) {
  if (sync == CUPS_RASTER_SYNCapple || sync == CUPS_RASTER_REVSYNCapple) {
    return CUPS_RASTER_WRITE_APPLE;
  }
  if (sync == CUPS_RASTER_SYNCv2 || sync == CUPS_RASTER_REVSYNCv2) {
    const bool pwg = first_page != nullptr && std::strcmp(first_page->MediaClass, "PwgRaster") == 0;
    return pwg ? CUPS_RASTER_WRITE_PWG : CUPS_RASTER_WRITE_COMPRESSED;
  }
  return CUPS_RASTER_WRITE;
}

std::string page_label(int page) { return "page " + std::to_string(page); }

// How a job that stops at `page` ends, for its ERROR line.
std::string job_ends_at(int page) {
  if (page == 1) return "; the job ends here, before any page";
  if (page == 2) return "; the job ends here, after page 1, which is complete";
  if (page == 3) return "; the job ends here, after pages 1 and 2, which are complete";
  return "; the job ends here, after pages 1 to " + std::to_string(page - 1) +
         ", which are complete";
}

// A band of lines per pass call: enough for the pass to work on many pixels at once, small
// enough that the buffer stays a few MiB whatever the page.
constexpr size_t max_band_lines = 64;
constexpr size_t band_bytes = size_t{4} << 20;

std::string libcups_error() {
  const char* text = cupsRasterErrorString();
  std::string out = text != nullptr ? text : "";
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out.empty() ? "rejected by libcups" : out;
}

// libcups' PWG writer computes the ImageBox fields from the floating-point bounding box, which
// its PWG reader leaves at zero. Set the box so that the writer gives back the fields read; the
// half pixel keeps its truncation from landing one below.
void keep_pwg_image_box(cups_page_header2_t& h) {
  for (int i = 0; i < 4; ++i) {
    const unsigned resolution = h.HWResolution[i % 2];
    if (resolution == 0) return;
    h.cupsImagingBBox[i] = static_cast<float>(
        (h.cupsInteger[CUPS_RASTER_PWG_ImageBoxLeft + i] + 0.5) * 72.0 / resolution);
  }
}

}  // namespace

raster_outcome filter_raster(int input_fd, int output_fd, const prepared_pass* pass) {
  raster_outcome outcome;
  stream_reader reader(input_fd);
  stream_writer writer(output_fd);

  cups_raster_t* in = cupsRasterOpenIO(&stream_reader::callback, &reader, CUPS_RASTER_READ);
  if (in == nullptr) {
    if (reader.error() != 0) {
      log_message(log_level::error,
                  std::string("cannot read the input: ") + std::strerror(reader.error()));
      outcome.ok = false;
    } else if (reader.delivered() == 0) {
      log_message(log_level::warning, "the input is empty; there are no pages");
    } else {
      log_message(log_level::error, "the input is not a CUPS raster stream");
      outcome.ok = false;
    }
    return outcome;
  }

  cups_raster_t* out = nullptr;
  cups_mode_t mode = CUPS_RASTER_WRITE;
  auto open_output = [&](const cups_page_header2_t* first_page) {
    mode = output_mode(reader.sync(), first_page);
    out = cupsRasterOpenIO(&stream_writer::callback, &writer, mode);
    if (out == nullptr) {
      log_message(log_level::error, std::string("cannot write the output: ") +
                                        std::strerror(writer.error() != 0 ? writer.error() : EIO));
    }
    return out != nullptr;
  };

  // The ERROR line of a header that cannot be used; the job ends there.
  auto refuse_header = [&](int page, const std::string& why) {
    log_message(log_level::error,
                "the header of " + page_label(page) + " is not valid: " + why + job_ends_at(page));
    outcome.ok = false;
  };

  std::vector<unsigned char> band;
  std::set<std::string> warned_kinds;  // one warning per kind of page a job cannot adjust
  uint64_t delivered_at_page_end = reader.delivered();
  cups_page_header2_t header;
  while (true) {
    if (!cupsRasterReadHeader2(in, &header)) {
      const std::string next = page_label(outcome.pages + 1);
      if (!reader.refusal().empty()) {
        refuse_header(outcome.pages + 1, reader.refusal());
      } else if (reader.error() != 0) {
        log_message(log_level::error,
                    "cannot read the header of " + next + ": " + std::strerror(reader.error()));
        outcome.ok = false;
      } else if (reader.reached_end() && reader.delivered() == delivered_at_page_end) {
        // The stream ended between two pages: the normal end.
      } else if (reader.reached_end()) {
        log_message(log_level::error,
                    "the input ends inside the header of " + next + job_ends_at(outcome.pages + 1));
        outcome.ok = false;
      } else {
        refuse_header(outcome.pages + 1, libcups_error());
      }
      break;
    }
    const int page = outcome.pages + 1;
    const page_geometry geometry = read_geometry(header);
    log_message(log_level::debug, page_label(page) + ": " + geometry.describe());
    // A page whose header is wrong cannot be copied either: its lines are of unknown length,
    // so the rest of the stream cannot be found and the job ends after the pages before it.
    if (const std::string problem = geometry_problem(geometry); !problem.empty()) {
      refuse_header(page, problem);
      break;
    }
    if (out == nullptr && !open_output(&header)) {
      outcome.ok = false;
      break;
    }

    cups_page_header2_t written = header;
    if (mode == CUPS_RASTER_WRITE_PWG) keep_pwg_image_box(written);
    if (mode == CUPS_RASTER_WRITE_APPLE) {
      written.cupsInteger[CUPS_RASTER_PWG_TotalPageCount] = reader.apple_page_count();
    }
    if (const std::string problem = encoding_problem(mode, written); !problem.empty()) {
      log_message(log_level::error,
                  page_label(page) + " cannot be passed on: " + problem + job_ends_at(page));
      outcome.ok = false;
      break;
    }

    const bool process = pass != nullptr && geometry.is_rgb8_chunky();
    if (pass != nullptr && !process && warned_kinds.insert(geometry.kind()).second) {
      log_message(log_level::warning,
                  page_label(page) + " is " + geometry.kind() +
                      ": the filter adjusts 8-bit chunky RGB only, so this job's pages of that "
                      "kind pass through unchanged");
    }
    if (!cupsRasterWriteHeader2(out, &written)) {
      log_message(log_level::error, "cannot write the header of " + page_label(page));
      outcome.ok = false;
      break;
    }

    // Lines go through in bands, one pass call per band; the checks above bound a line, and a
    // band holds as many lines as fit in band_bytes (at least one).
    const size_t bytes_per_line = geometry.bytes_per_line;
    const uint64_t lines = geometry.lines();
    const size_t band_lines =
        std::max<size_t>(1, std::min<size_t>(max_band_lines, band_bytes / bytes_per_line));
    band.resize(band_lines * bytes_per_line);
    uint64_t done = 0;
    while (done < lines && outcome.ok) {
      const size_t wanted = static_cast<size_t>(std::min<uint64_t>(band_lines, lines - done));
      size_t got = 0;
      while (got < wanted && cupsRasterReadPixels(in, band.data() + got * bytes_per_line,
                                                  bytes_per_line) == bytes_per_line) {
        ++got;
      }
      if (process && got > 0) {
        run_rows(band.data(), bytes_per_line, band.data(), bytes_per_line, geometry.width,
                 static_cast<uint32_t>(got), *pass);
      }
      if (got > 0 &&
          cupsRasterWritePixels(out, band.data(), got * bytes_per_line) != got * bytes_per_line) {
        log_message(log_level::error,
                    "cannot write " + page_label(page) + ": " +
                        std::strerror(writer.error() != 0 ? writer.error() : EIO));
        outcome.ok = false;
      }
      done += got;
      if (got < wanted) break;
    }
    if (!outcome.ok) break;
    if (done < lines) {
      std::string message = "the input ends inside " + page_label(page) + " after line " +
                            std::to_string(done) + " of " + std::to_string(lines);
      if (reader.error() != 0) message += std::string(": ") + std::strerror(reader.error());
      log_message(log_level::error, message);
      outcome.ok = false;
      break;
    }
    outcome.pages = page;
    delivered_at_page_end = reader.delivered();
    reader.expect_header_at(delivered_at_page_end);
  }

  // A stream without pages still gets its sync word, as the input had one.
  if (out == nullptr && outcome.ok && !open_output(nullptr)) outcome.ok = false;
  if (out != nullptr) cupsRasterClose(out);
  cupsRasterClose(in);
  if (writer.error() != 0 && outcome.ok) {
    log_message(log_level::error,
                std::string("cannot write the output: ") + std::strerror(writer.error()));
    outcome.ok = false;
  }
  return outcome;
}

}  // namespace colorphrase::cups
