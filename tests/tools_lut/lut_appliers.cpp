// SPDX-License-Identifier: Apache-2.0
#include "lut_appliers.h"

#include <fcntl.h>
#include <lcms2.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "colorphrase/colorphrase.h"

namespace lut_check {

// Applies colour tables to packed 8-bit RGB in several ways and measures how far the results lie
// from the library's own output, which reference_pass supplies. apply_cube interpolates a table
// parsed by read_cube, apply_device_link uses Little CMS, and apply_with_program, which also
// serves apply_hald, passes a picture file to an external command. That last path runs from
// write_picture through run_program to read_picture. Colours keep their order throughout, because
// compare pairs them by position.
bytes reference_pass(const bytes& rgb, const float* mimic, const float* tone, const char* text) {
  bytes out(rgb.size());
  std::vector<unsigned char*> source(rgb.size()), destination(rgb.size());
  // The source pointers are not const, so they point into a copy rather than into the caller's
  // bytes.
  bytes in = rgb;
  for (size_t i = 0; i < rgb.size(); ++i) {
    source[i] = &in[i];
    destination[i] = &out[i];
  }
  const char* text_pointer = text;
  process_mimic_data(source.data(), destination.data(), 3, static_cast<uint32_t>(rgb.size() / 3), 0,
                     0, mimic, tone, text != nullptr ? &text_pointer : nullptr);
  return out;
}

// Stops at the first problem with nullopt, and puts the reason in *error unless error is null.
std::optional<cube_table> read_cube(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& reason) -> std::optional<cube_table> {
    if (error != nullptr) *error = path + ": " + reason;
    return std::nullopt;
  };
  std::ifstream in(path);
  if (!in) return fail("cannot open");
  cube_table cube;
  std::string line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    std::istringstream words(line);
    std::string first;
    // Blank lines fail the extraction and are skipped before first[0] is looked at.
    if (!(words >> first) || first[0] == '#') continue;
    if (first == "TITLE") {
      const size_t open = line.find('"'), close = line.rfind('"');
      // With a single quote mark, find and rfind return the same position, which close == open
      // catches.
      if (open == std::string::npos || close == open) return fail("TITLE without quotes");
      cube.title = line.substr(open + 1, close - open - 1);
    } else if (first == "LUT_3D_SIZE") {
      // At least 2 points per axis are needed, since apply_cube interpolates between neighbouring
      // nodes.
      if (!(words >> cube.size) || cube.size < 2 || cube.size > 256) return fail("bad size");
    } else if (first == "DOMAIN_MIN" || first == "DOMAIN_MAX") {
      // apply_cube maps bytes 0 to 255 straight onto the first to last node, so no other domain
      // would be applied correctly.
      const double want = first == "DOMAIN_MIN" ? 0.0 : 1.0;
      double v[3];
      if (!(words >> v[0] >> v[1] >> v[2]) || v[0] != want || v[1] != want || v[2] != want)
        return fail("only the unit domain is supported");
    } else {
      // Any other first word ends up here, so an unsupported keyword is rejected rather than
      // ignored.
      if (cube.size == 0) return fail("data before LUT_3D_SIZE");
      // Parsed again from the start of the line, since `words` has already consumed the first
      // number.
      std::istringstream numbers(line);
      double v[3];
      std::string rest;
      if (!(numbers >> v[0] >> v[1] >> v[2]) || (numbers >> rest))
        return fail("line " + std::to_string(line_number) + " is not three numbers");
      cube.rgb.insert(cube.rgb.end(), v, v + 3);
    }
  }
  // A size of 17 needs 4913 nodes, so 14739 numbers.
  const size_t nodes = static_cast<size_t>(cube.size) * cube.size * cube.size;
  if (cube.rgb.size() != 3 * nodes) return fail("wrong number of entries");
  return cube;
}

namespace {

uint8_t nearest_byte(double x) {
  // Clamping first keeps the cast within a byte: 1.0 gives 255.5, cut to 255, and 0.5 gives 128.
  x = std::clamp(x, 0.0, 1.0);
  // Halves up, as the core rounds; x is not negative, so the cast rounds exactly.
  // NOLINTNEXTLINE(bugprone-incorrect-roundings)
  return static_cast<uint8_t>(x * 255.0 + 0.5);
}

}  // namespace

bytes apply_cube(const cube_table& cube, const bytes& rgb) {
  const int n = cube.size;
  // Red varies fastest, then green, then blue: with n = 17, node (1, 2, 3) is entry (3 * 17 + 2) *
  // 17 + 1 = 902.
  auto at = [&](int r, int g, int b) {
    return &cube.rgb[3 * ((static_cast<size_t>(b) * n + g) * n + r)];
  };
  bytes out(rgb.size());
  for (size_t p = 0; p < rgb.size(); p += 3) {
    int base[3];
    double f[3];
    for (int c = 0; c < 3; ++c) {
      const double x = rgb[p + c] / 255.0 * (n - 1);
      // The last node has no cell above it, so byte 255 uses the cell below with fraction 1: n =
      // 17 gives x = 16, base 15. Without the limit, r + 1 would run past the table.
      base[c] = std::min(static_cast<int>(x), n - 2);
      f[c] = x - base[c];
    }
    const auto [r, g, b] = base;
    const double* c000 = at(r, g, b);
    const double* c111 = at(r + 1, g + 1, b + 1);
    // The tetrahedron that holds the point: walk from c000 to c111 along the axes in order of
    // decreasing fraction.
    int order[3] = {0, 1, 2};
    // The order of equal fractions does not affect the result, because the corner between them
    // gets weight 0.
    std::stable_sort(order, order + 3, [&](int a, int z) { return f[a] > f[z]; });
    int step[3] = {0, 0, 0};
    const double* corner[4] = {c000, nullptr, nullptr, c111};
    for (int k = 0; k < 2; ++k) {
      step[order[k]] = 1;
      corner[k + 1] = at(r + step[0], g + step[1], b + step[2]);
    }
    // Decreasing fractions make every weight at least 0, and the weights sum to 1. Fractions 0.2,
    // 0.7, 0.5 for r, g, b give the order g, b, r and the weights 0.3, 0.2, 0.3, 0.2.
    const double w[4] = {1.0 - f[order[0]], f[order[0]] - f[order[1]], f[order[1]] - f[order[2]],
                         f[order[2]]};
    for (int c = 0; c < 3; ++c) {
      double v = 0.0;
      for (int k = 0; k < 4; ++k) v += w[k] * corner[k][c];
      out[p + c] = nearest_byte(v);
    }
  }
  return out;
}

// Returns no bytes when the profile cannot be opened or the transform cannot be made. Without
// `optimise`, Little CMS is told not to replace the link's own pipeline with a simplified one.
bytes apply_device_link(const std::string& path, const bytes& rgb, bool optimise) {
  cmsHPROFILE link = cmsOpenProfileFromFile(path.c_str(), "r");
  if (link == nullptr) return {};
  // A device link describes the whole conversion, so there is no output profile.
  cmsHTRANSFORM transform = cmsCreateTransform(
      link, TYPE_RGB_8, nullptr, TYPE_RGB_8, INTENT_PERCEPTUAL, optimise ? 0 : cmsFLAGS_NOOPTIMIZE);
  // The transform no longer needs the profile once created; closing it here covers the failure
  // path too.
  cmsCloseProfile(link);
  if (transform == nullptr) return {};
  bytes out(rgb.size());
  cmsDoTransform(transform, rgb.data(), out.data(), static_cast<cmsUInt32Number>(rgb.size() / 3));
  cmsDeleteTransform(transform);
  return out;
}

namespace {

// Unlike an empty file, which gives empty bytes, a file that cannot be opened gives nullopt.
std::optional<bytes> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

namespace {

// 2^24 colours make a 4096 square.
constexpr size_t picture_width = 4096;

void start_vips() {
  // A static local is initialised once, so repeated calls do not start libvips again.
  static const bool started = vips_init("lut_check") == 0;
  (void)started;
}

bool write_picture(const std::string& path, const bytes& rgb, bool wide) {
  start_vips();
  const size_t colours = rgb.size() / 3;
  const size_t width = std::min(colours, picture_width);
  // Rounded up to whole rows: 5000 colours make 2 rows of 4096, with 3192 black pixels at the end.
  // rgb must hold at least one colour, or width would be 0.
  const size_t height = (colours + width - 1) / width;
  std::vector<uint16_t> samples(3 * width * height, 0);  // the last row padded with black
  // 257 spreads bytes exactly over 16 bits, as 255 * 257 = 65535, so read_picture can recover each
  // one.
  for (size_t i = 0; i < rgb.size(); ++i) samples[i] = static_cast<uint16_t>(rgb[i] * 257u);
  bytes narrow = rgb;
  narrow.resize(samples.size(), 0);
  // libvips uses this memory without copying it, so samples and narrow must live until the image
  // is released.
  VipsImage* image =
      wide ? vips_image_new_from_memory(samples.data(), samples.size() * 2, static_cast<int>(width),
                                        static_cast<int>(height), 3, VIPS_FORMAT_USHORT)
           : vips_image_new_from_memory(narrow.data(), narrow.size(), static_cast<int>(width),
                                        static_cast<int>(height), 3, VIPS_FORMAT_UCHAR);
  if (image == nullptr) return false;
  if (wide) image->Type = VIPS_INTERPRETATION_RGB16;
  const bool written = vips_image_write_to_file(image, path.c_str(), nullptr) == 0;
  g_object_unref(image);
  return written;
}

std::optional<bytes> read_picture(const std::string& path, size_t colours) {
  start_vips();
  VipsImage* image =
      vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
  if (image == nullptr) return std::nullopt;
  std::optional<bytes> out;
  const bool wide = image->BandFmt == VIPS_FORMAT_USHORT;
  // The picture may hold more pixels than asked for, because write_picture pads its last row.
  if ((wide || image->BandFmt == VIPS_FORMAT_UCHAR) && image->Bands >= 3 &&
      static_cast<size_t>(image->Xsize) * static_cast<size_t>(image->Ysize) >= colours) {
    size_t size = 0;
    void* memory = vips_image_write_to_memory(image, &size);
    if (memory != nullptr) {
      const auto bands = static_cast<size_t>(image->Bands);
      out.emplace(3 * colours);
      for (size_t i = 0; i < colours; ++i)
        for (size_t c = 0; c < 3; ++c) {
          // Stepping by the picture's own band count skips an alpha channel. Adding 32767 rounds
          // 16-bit samples to the nearest byte, so 128 * 257 comes back as 128.
          const size_t at = i * bands + c;
          (*out)[3 * i + c] =
              wide ? static_cast<uint8_t>(
                         (uint32_t{static_cast<const uint16_t*>(memory)[at]} * 255u + 32767u) /
                         65535u)
                   : static_cast<const uint8_t*>(memory)[at];
        }
      g_free(memory);
    }
  }
  g_object_unref(image);
  return out;
}

}  // namespace

// Gives nullopt when the input cannot be written, the program does not exit with 0, or its output
// cannot be read. The file names are fixed, so concurrent calls need different work directories.
std::optional<bytes> apply_with_program(const std::vector<std::string>& argv, const bytes& rgb,
                                        const std::string& work_dir, const std::string& in_suffix,
                                        const std::string& out_suffix, bool wide_input) {
  const std::string in_path = work_dir + "/applier_in." + in_suffix;
  const std::string out_path = work_dir + "/applier_out." + out_suffix;
  if (!write_picture(in_path, rgb, wide_input)) return std::nullopt;
  std::vector<std::string> args = argv;
  for (std::string& a : args) {
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"{in}", in_path}, {"{out}", out_path}}) {
      // A placeholder may stand inside a longer argument; only its first occurrence there is
      // replaced.
      const size_t at = a.find(name);
      if (at != std::string::npos) a.replace(at, name.size(), value);
    }
  }
  const run_result result = run_program(args);
  std::remove(in_path.c_str());
  std::optional<bytes> out;
  if (result.exit_code == 0) out = read_picture(out_path, rgb.size() / 3);
  // Removed after a failed run as well, so a later call cannot read an old result.
  std::remove(out_path.c_str());
  return out;
}

std::optional<bytes> apply_hald(const std::string& convert, const std::string& hald_path,
                                const bytes& rgb, const std::string& work_dir) {
  // Picture files in and out, as in a real workflow. TIFF out: ImageMagick 6.9 cuts 8-bit PNG
  // output down instead of rounding it, and reads raw "rgb:" input with a default
  // interpolation that lowers most results by one level.
  return apply_with_program({convert, "{in}", hald_path, "-hald-clut", "{out}"}, rgb, work_dir,
                            "png", "tif");
}

run_result run_program(const std::vector<std::string>& argv) {
  run_result result;
  // Output goes to files instead of pipes, so the child cannot block on a full pipe while the
  // parent waits.
  char out_name[] = "/tmp/lut_run_out_XXXXXX", err_name[] = "/tmp/lut_run_err_XXXXXX";
  const int out_fd = mkstemp(out_name), err_fd = mkstemp(err_name);
  if (out_fd < 0 || err_fd < 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    const int null_fd = open("/dev/null", O_RDONLY);
    // With empty standard input the program cannot wait for someone to type.
    if (null_fd >= 0) dup2(null_fd, 0);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execvp searches PATH for a bare name; a program that cannot be started shows up as exit code
    // 127.
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    result.exit_code = WEXITSTATUS(status);
  close(out_fd);
  close(err_fd);
  // Opens the file by name to read from its start, since the descriptors share their offset with
  // the child, which has moved it by writing.
  auto slurp = [](const char* name) {
    std::optional<bytes> data = read_file(name);
    std::remove(name);
    return data ? std::string(data->begin(), data->end()) : std::string();
  };
  result.out = slurp(out_name);
  result.err = slurp(err_name);
  return result;
}

error_summary compare(const bytes& expected, const bytes& actual) {
  error_summary summary;
  // Only colours present in both inputs count, so an empty result gives 0 colours and a mean of 0;
  // check the count before relying on the errors.
  summary.colours = std::min(expected.size(), actual.size()) / 3;
  std::array<size_t, 256> histogram{};
  double total = 0.0;
  for (size_t i = 0; i < summary.colours; ++i) {
    int worst = 0;
    for (int c = 0; c < 3; ++c)
      worst = std::max(worst, std::abs(int{expected[3 * i + c]} - int{actual[3 * i + c]}));
    ++histogram[static_cast<size_t>(worst)];
    total += worst;
  }
  summary.mean = summary.colours > 0 ? total / static_cast<double>(summary.colours) : 0.0;
  size_t seen = 0;
  bool p99_found = false;
  for (int e = 0; e < 256; ++e) {
    // Skipping empty bins leaves max at the largest error that occurs.
    if (histogram[static_cast<size_t>(e)] == 0) continue;
    seen += histogram[static_cast<size_t>(e)];
    summary.max = e;
    // For 1000 colours with 985 errors of 0, 10 of 1 and 5 of 3, the running count reaches 995 at
    // 1, past the 990 needed: p99 is 1, max is 3 and the mean 0.025.
    if (!p99_found && static_cast<double>(seen) >= 0.99 * static_cast<double>(summary.colours)) {
      summary.p99 = e;
      p99_found = true;
    }
  }
  return summary;
}

}  // namespace lut_check
