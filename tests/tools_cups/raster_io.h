// SPDX-License-Identifier: Apache-2.0
// Writing and reading CUPS raster streams with libcups, and running programs, for the tests of
// colorphrase-cups.
#pragma once

#include <cups/raster.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "colorphrase/colorphrase.h"

namespace raster_io {

// Builds raster pages in memory, writes and reads them as CUPS raster files, and runs a program on
// files, for comparing its output byte by byte with what process_mimic_data gives. make_header
// derives the line size from which make_page sizes its data, and the stream functions step through
// the data by that same cupsBytesPerLine, so a page's header and data must agree. expected_rgb
// computes the reference from such a page, and the difference helpers turn a mismatch into text
// for a failure message.
struct page {
  cups_page_header2_t header;
  std::vector<unsigned char> data;  // every line, in stream order
};

// Planar order stores each colour as a plane of its own, so 10 rows in 4 colours make 40 lines;
// the other orders keep all colours of a row within one line.
inline unsigned lines_of(const cups_page_header2_t& h) {
  return h.cupsColorOrder == CUPS_ORDER_PLANAR ? h.cupsHeight * h.cupsNumColors : h.cupsHeight;
}

// A page header as a raster producer would fill it in.
inline cups_page_header2_t make_header(unsigned width, unsigned height, cups_cspace_t space,
                                       unsigned colors, unsigned bits,
                                       cups_order_t order = CUPS_ORDER_CHUNKED) {
  cups_page_header2_t h;
  // Zero the whole structure first, because header_difference compares raw bytes; fields not set
  // below stay 0.
  std::memset(&h, 0, sizeof h);
  std::strcpy(h.MediaType, "stationery");
  std::strcpy(h.cupsPageSizeName, "test_page");
  h.HWResolution[0] = 150;
  h.HWResolution[1] = 100;
  // Page sizes are in points, 72 to the inch: 300 pixels at 150 dpi give 144. Integer division
  // drops any fraction.
  h.PageSize[0] = width * 72 / 150;
  h.PageSize[1] = height * 72 / 100;
  h.cupsPageSize[0] = static_cast<float>(h.PageSize[0]);
  h.cupsPageSize[1] = static_cast<float>(h.PageSize[1]);
  h.cupsImagingBBox[2] = h.cupsPageSize[0];
  h.cupsImagingBBox[3] = h.cupsPageSize[1];
  h.NumCopies = 1;
  h.cupsWidth = width;
  h.cupsHeight = height;
  h.cupsColorSpace = space;
  h.cupsNumColors = colors;
  h.cupsBitsPerColor = bits;
  h.cupsColorOrder = order;
  // A chunked pixel holds all its colours, so 3 colours of 8 bits make 24; in the other orders
  // only one colour's bits count.
  h.cupsBitsPerPixel = order == CUPS_ORDER_CHUNKED ? bits * colors : bits;
  // Rounded up to whole bytes: 10 one-bit pixels take (10 + 7) / 8 = 2.
  h.cupsBytesPerLine = (width * h.cupsBitsPerPixel + 7) / 8;
  // Each colour's band is padded to whole bytes by itself, so this must follow the rounding: 10
  // one-bit pixels in 4 colours take 8 bytes, not 5.
  if (order == CUPS_ORDER_BANDED) h.cupsBytesPerLine *= colors;
  h.cupsInteger[0] = 7;  // something for the headers to carry through
  h.cupsReal[1] = 0.25f;
  std::strcpy(h.cupsString[2], "kept");
  return h;
}

// Deterministic bytes covering all 256 values, with runs so that compression has work.
inline page make_page(const cups_page_header2_t& header, uint32_t seed) {
  page p{header, {}};
  p.data.resize(size_t{header.cupsBytesPerLine} * lines_of(header));
  // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same bytes on every run.
  uint32_t state = seed * 2654435761u + 1;
  for (size_t i = 0; i < p.data.size(); ++i) {
    // The first 12 of each 97 bytes copy the byte three back, which is the previous pixel in 8-bit
    // chunked RGB; i >= 3 keeps that index in range.
    if (i % 97 < 12 && i >= 3) {
      p.data[i] = p.data[i - 3];  // a run of repeated pixels
      continue;
    }
    state = state * 1664525u + 1013904223u;
    // Outside the runs the first 256 bytes equal their index; later ones take the top byte of the
    // state, as the low bits of such a generator repeat after short periods.
    p.data[i] = static_cast<unsigned char>(i < 256 ? i : state >> 24);
  }
  return p;
}

// Returns false at the first failure to open the file or to write a header or line; a partly
// written file is left in place.
inline bool write_stream(const std::string& path, cups_mode_t mode,
                         const std::vector<page>& pages) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  cups_raster_t* r = cupsRasterOpen(fd, mode);
  bool ok = r != nullptr;
  for (const page& p : pages) {
    if (!ok) break;
    // The library takes a non-const header, so it gets a copy and the caller's page stays as it
    // was.
    cups_page_header2_t h = p.header;
    ok = cupsRasterWriteHeader2(r, &h) != 0;
    const unsigned bpl = p.header.cupsBytesPerLine;
    for (size_t at = 0; ok && at < p.data.size(); at += bpl) {
      ok = cupsRasterWritePixels(r, const_cast<unsigned char*>(p.data.data() + at), bpl) == bpl;
    }
  }
  // Closing the raster stream leaves the descriptor open, so that is closed separately.
  if (r != nullptr) cupsRasterClose(r);
  ::close(fd);
  return ok;
}

struct stream {
  std::vector<page> pages;  // pages read whole
  bool cut = false;         // a page header was read whose lines did not all follow
};

// A file that cannot be opened gives the same result as one without pages: no pages and cut false.
// Tests should therefore check the page count too.
inline stream read_stream(const std::string& path) {
  stream s;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return s;
  cups_raster_t* r = cupsRasterOpen(fd, CUPS_RASTER_READ);
  page p;
  while (r != nullptr && cupsRasterReadHeader2(r, &p.header)) {
    const unsigned bpl = p.header.cupsBytesPerLine;
    // p is reused for each page, so its data is resized to fit the header just read. A line size
    // of 0 gives no data, and the loop below does not run.
    p.data.assign(size_t{bpl} * lines_of(p.header), 0);
    bool whole = true;
    for (size_t at = 0; whole && at < p.data.size(); at += bpl) {
      whole = cupsRasterReadPixels(r, p.data.data() + at, bpl) == bpl;
    }
    if (!whole) {
      // The incomplete page is dropped and the whole ones before it are kept.
      s.cut = true;
      break;
    }
    s.pages.push_back(p);
  }
  if (r != nullptr) cupsRasterClose(r);
  ::close(fd);
  return s;
}

// A file that cannot be opened gives an empty vector, as an empty file does.
inline std::vector<unsigned char> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::string& path, const unsigned char* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct run_result {
  int exit_code = -1;  // -1: did not exit normally
  std::string err;
};

// Runs `argv` with standard input from in_path ("" for /dev/null) and standard output to
// out_path; standard error is collected.
inline run_result run(const std::vector<std::string>& argv, const std::string& in_path,
                      const std::string& out_path, const std::string& err_path) {
  // Built before the fork, so the child allocates nothing between fork and execv. The pointers
  // refer to the strings in argv, which must stay unchanged until then.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = ::open(in_path.empty() ? "/dev/null" : in_path.c_str(), O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Exit code 126 means a file could not be opened, 127 that execv failed. _exit leaves the
    // parent's copied stdio buffers unflushed, so nothing is printed twice.
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // execv does not search PATH, so argv[0] must be a path to the program.
    execv(args[0], args.data());
    _exit(127);
  }
  run_result result;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  }
  // Read only after waitpid, when the child has finished writing.
  result.err = file_text(err_path);
  return result;
}

// What the library makes of an interleaved RGB page, through its public entry point.
inline std::vector<unsigned char> expected_rgb(const page& p, const float* mimic, const float* tone,
                                               const char* text) {
  // Works in place on a copy, so any padding beyond 3 * width bytes of a line keeps its value. The
  // page must be 8-bit chunked RGB.
  std::vector<unsigned char> out = p.data;
  const unsigned width = p.header.cupsWidth;
  const unsigned bpl = p.header.cupsBytesPerLine;
  std::vector<unsigned char*> slots(size_t{3} * width);
  for (unsigned y = 0; y < p.header.cupsHeight; ++y) {
    unsigned char* row = out.data() + size_t{y} * bpl;
    for (size_t i = 0; i < slots.size(); ++i) slots[i] = row + i;
    // Set again for each row, so that every call starts from the same text.
    const char* host_text = text;
    process_mimic_data(slots.data(), slots.data(), 3, width, 0, 0, mimic, tone,
                       text != nullptr ? &host_text : nullptr);
  }
  return out;
}

// Where the first difference is, for failure messages.
inline std::string first_difference(const std::vector<unsigned char>& a,
                                    const std::vector<unsigned char>& b) {
  // Equal sizes are needed before the loop below may index both vectors.
  if (a.size() != b.size()) {
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      return "byte " + std::to_string(i) + ": " + std::to_string(a[i]) + " vs " +
             std::to_string(b[i]);
    }
  }
  return "none";
}

// The first field in which two page headers differ, or "" when they are the same.
inline std::string header_difference(const cups_page_header2_t& a, const cups_page_header2_t& b) {
  const auto* pa = reinterpret_cast<const unsigned char*>(&a);
  const auto* pb = reinterpret_cast<const unsigned char*>(&b);
  size_t at = 0;
  while (at < sizeof a && pa[at] == pb[at]) ++at;
  if (at == sizeof a) return "";
  struct field {
    const char* name;
    size_t offset;
  };
#define RASTER_IO_FIELD(f) \
  field { #f, offsetof(cups_page_header2_t, f) }
  // Entries must stay in order of offset, since the loop below keeps the last one that starts at
  // or before the difference. An unlisted field is reported under the listed one before it: a
  // difference in cupsHeight names cupsWidth.
  const field fields[] = {
      RASTER_IO_FIELD(MediaClass),         RASTER_IO_FIELD(MediaColor),
      RASTER_IO_FIELD(MediaType),          RASTER_IO_FIELD(OutputType),
      RASTER_IO_FIELD(AdvanceDistance),    RASTER_IO_FIELD(HWResolution),
      RASTER_IO_FIELD(ImagingBoundingBox), RASTER_IO_FIELD(PageSize),
      RASTER_IO_FIELD(cupsWidth),          RASTER_IO_FIELD(cupsBitsPerColor),
      RASTER_IO_FIELD(cupsBytesPerLine),   RASTER_IO_FIELD(cupsColorOrder),
      RASTER_IO_FIELD(cupsColorSpace),     RASTER_IO_FIELD(cupsCompression),
      RASTER_IO_FIELD(cupsNumColors),      RASTER_IO_FIELD(cupsPageSize),
      RASTER_IO_FIELD(cupsImagingBBox),    RASTER_IO_FIELD(cupsInteger),
      RASTER_IO_FIELD(cupsReal),           RASTER_IO_FIELD(cupsString),
      RASTER_IO_FIELD(cupsMarkerType),     RASTER_IO_FIELD(cupsRenderingIntent),
      RASTER_IO_FIELD(cupsPageSizeName),
  };
#undef RASTER_IO_FIELD
  const char* name = "start";
  for (const auto& f : fields) {
    if (f.offset <= at) name = f.name;
  }
  return "byte " + std::to_string(at) + " (in or after " + name + ")";
}

// The lines of a filter's log that begin with `prefix`.
inline size_t count_lines_starting(const std::string& log, const std::string& prefix) {
  size_t n = 0, at = 0;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    // A last line without a newline counts too: "a\nb" has one line starting with "b".
    if (end == std::string::npos) end = log.size();
    n += log.compare(at, prefix.size(), prefix) == 0;
    at = end + 1;
  }
  return n;
}

// Owns a new directory and removes it with its contents on destruction, so it must outlive every
// use of its paths.
class temp_dir {
 public:
  temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cpcups.XXXXXX").string();
    // mkdtemp fills in the X's in place. On failure path_ stays empty, and the destructor removes
    // nothing.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~temp_dir() {
    // With an error code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace raster_io
