// SPDX-License-Identifier: Apache-2.0
// The ICC files of `colorphrase lut` where printing uses them: Ghostscript rendering a PDF with
// the input profile as its DefaultRGB to an RGB and to a CMYK device, with the device link, and
// cupsfilter (gstoraster) with the output profile as the PPD's *cupsICCProfile. Each result is
// compared with `colorphrase apply` on the same render, in levels of the device's 8-bit
// channels; the figures are printed for docs/lut.md.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "raster_io.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using colorphrase::test_support::run_program;

constexpr const char* phrase =
    "Make dark reds a lot more vivid. Make skin tones a little more warm. Make blues less dark.";
constexpr const char* ghostscript = "/usr/bin/gs";
constexpr const char* gs_profiles = "/usr/share/color/icc/ghostscript";

// Samples of a PNM or PAM file (P6 or P7), past its header.
std::vector<unsigned char> read_samples(const fs::path& path) {
  const std::string text = colorphrase::test_support::read_whole_file(path);
  if (text.starts_with("P7")) {
    const size_t end = text.find("ENDHDR\n");
    return end == std::string::npos
               ? std::vector<unsigned char>()
               : std::vector<unsigned char>(text.begin() + end + 7, text.end());
  }
  // P6: four fields, with "#" comments between them.
  size_t at = 0;
  for (int field = 0; field < 4 && at < text.size();) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    if (at < text.size() && text[at] == '#') {
      at = text.find('\n', at);
      continue;
    }
    while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    ++field;
  }
  return at < text.size() ? std::vector<unsigned char>(text.begin() + at + 1, text.end())
                          : std::vector<unsigned char>();
}

struct levels {
  int max = -1;
  double mean = 0;
};

levels compare(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  levels out;
  if (a.size() != b.size() || a.empty()) return out;
  out.max = 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const int d = std::abs(int{a[i]} - int{b[i]});
    out.max = std::max(out.max, d);
    sum += d;
  }
  out.mean = sum / static_cast<double>(a.size());
  return out;
}

std::string hex(const std::vector<unsigned char>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2 + bytes.size() / 40);
  for (size_t i = 0; i < bytes.size(); ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
    if (i % 40 == 39) out += '\n';
  }
  return out;
}

// A PostScript page that draws `rgb` (width x height) as a DeviceRGB image filling it.
std::string image_page(unsigned width, unsigned height, const std::vector<unsigned char>& rgb,
                       unsigned page_width, unsigned page_height) {
  std::ostringstream ps;
  ps << "%!PS\n<< /PageSize [" << page_width << " " << page_height << "] >> setpagedevice\n"
     << "gsave " << page_width << " " << page_height << " scale /DeviceRGB setcolorspace\n"
     << "<< /ImageType 1 /Width " << width << " /Height " << height
     << " /BitsPerComponent 8 /Decode [0 1 0 1 0 1] /ImageMatrix [" << width << " 0 0 -" << height
     << " 0 " << height << "] /DataSource currentfile /ASCIIHexDecode filter >> image\n"
     << hex(rgb) << ">\ngrestore showpage\n";
  return ps.str();
}

class PrintProfiles : public colorphrase::test_support::TempDirTest {
 protected:
  PrintProfiles() : TempDirTest("print_profiles_test_") {}

  // The page: 4 x 6 inches, drawn at 72 dpi, so every device pixel is one point.
  static constexpr unsigned page_width = 288, page_height = 432;

  void SetUp() override {
    TempDirTest::SetUp();
    if (access(ghostscript, X_OK) != 0) GTEST_SKIP() << "Ghostscript not found (ghostscript)";
    write_chart();
    ASSERT_TRUE(
        gs({"-sDEVICE=pdfwrite", "-dAutoFilterColorImages=false", "-sColorImageFilter=FlateEncode",
            "-sColorConversionStrategy=LeaveColorUnchanged", "-sOutputFile=" + path("chart.pdf"),
            path("chart.ps")}));
    ASSERT_TRUE(gs({"-sDEVICE=ppmraw", "-sOutputFile=" + path("plain.ppm"), path("chart.pdf")}));
    ASSERT_EQ(
        colorphrase({"apply", "-q", "--phrase", phrase, path("plain.ppm"), path("applied.ppm")}),
        0);
    applied_ = read_samples(dir_ / "applied.ppm");
    ASSERT_EQ(applied_.size(), size_t{page_width} * page_height * 3);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  bool gs(std::vector<std::string> args) {
    args.insert(args.begin(), {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-r72"});
    const auto run = run_program(ghostscript, args, dir_);
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    return run.code == 0;
  }

  int colorphrase(const std::vector<std::string>& args) {
    const auto run = run_program(COLORPHRASE_PROGRAM, args, dir_);
    EXPECT_EQ(run.code, 0) << run.err;
    return run.code;
  }

  // Colour patches over the hues, lightnesses and saturations, and a photograph.
  void write_chart() {
    std::ostringstream ps;
    ps << "%!PS\n<< /PageSize [" << page_width << " " << page_height << "] >> setpagedevice\n";
    for (int i = 0; i < 12; ++i) {
      for (int j = 0; j < 12; ++j) {
        ps << "/DeviceRGB setcolorspace " << (i / 12.0) << " " << (0.15 + j / 14.0) << " "
           << (1.0 - (j % 4) * 0.22) << " sethsbcolor " << i * 24 << " " << j * 12
           << " 24 12 rectfill\n";
      }
    }
    ps << "0 144 translate\n";
    const auto photo = photograph(page_width, page_height - 144);
    const std::string image =
        image_page(page_width, page_height - 144, photo, page_width, page_height - 144);
    // The photograph's image operator, without the page set-up of image_page.
    const size_t from = image.find("gsave");
    ps << image.substr(from);
    std::ofstream(dir_ / "chart.ps") << ps.str();
  }

  // A crop of Debian's flower photograph, or a smooth made-up picture when it is missing.
  static std::vector<unsigned char> photograph(unsigned width, unsigned height) {
    std::vector<unsigned char> out(size_t{width} * height * 3);
    const auto file = read_samples("/usr/share/libjxl-testdata/jxl/flower/flower.pnm");
    constexpr unsigned photo_width = 2268;
    if (file.size() >= size_t{photo_width} * 1512 * 3) {
      for (unsigned y = 0; y < height; ++y) {
        const unsigned char* row = file.data() + (size_t{y + 500} * photo_width + 900) * 3;
        std::copy_n(row, size_t{width} * 3, out.data() + size_t{y} * width * 3);
      }
      return out;
    }
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<unsigned char>((i * 7) / 5);
    return out;
  }

  std::vector<unsigned char> applied_;
};

TEST_F(PrintProfiles, InputProfileAsDefaultRgbMatchesApplyOnRgbAndCmyk) {
  ASSERT_EQ(colorphrase({"lut", "-q", "--phrase", phrase, "--format", "icc-input", path("in.icc")}),
            0);
  // RGB: the input profile in, Ghostscript's sRGB out, against apply on the plain render.
  ASSERT_TRUE(gs({"-sDEVICE=ppmraw", "-sDefaultRGBProfile=" + path("in.icc"),
                  "-sOutputFile=" + path("rgb.ppm"), path("chart.pdf")}));
  const levels rgb = compare(read_samples(dir_ / "rgb.ppm"), applied_);
  const levels unadjusted = compare(read_samples(dir_ / "plain.ppm"), applied_);
  std::printf("icc-input, Ghostscript to RGB: max %d, mean %.3f (unadjusted: max %d, mean %.3f)\n",
              rgb.max, rgb.mean, unadjusted.max, unadjusted.mean);
  EXPECT_GT(unadjusted.max, 40) << "the phrase should change the chart";
  EXPECT_GE(rgb.max, 0);
  EXPECT_LE(rgb.max, 4);
  EXPECT_LT(rgb.mean, 0.25);

  // CMYK: the same, against apply's picture converted by Ghostscript's own RGB-to-CMYK.
  ASSERT_TRUE(gs({"-sDEVICE=pamcmyk32", "-sDefaultRGBProfile=" + path("in.icc"),
                  "-sOutputFile=" + path("cmyk.pam"), path("chart.pdf")}));
  std::ofstream(dir_ / "applied.ps")
      << image_page(page_width, page_height, applied_, page_width, page_height);
  ASSERT_TRUE(
      gs({"-sDEVICE=pamcmyk32", "-sOutputFile=" + path("expected.pam"), path("applied.ps")}));
  ASSERT_TRUE(gs({"-sDEVICE=pamcmyk32", "-sOutputFile=" + path("plain.pam"), path("chart.pdf")}));
  const auto expected = read_samples(dir_ / "expected.pam");
  const levels cmyk = compare(read_samples(dir_ / "cmyk.pam"), expected);
  const levels plain = compare(read_samples(dir_ / "plain.pam"), expected);
  std::printf("icc-input, Ghostscript to CMYK: max %d, mean %.3f (unadjusted: max %d, mean %.3f)\n",
              cmyk.max, cmyk.mean, plain.max, plain.mean);
  EXPECT_GE(cmyk.max, 0);
  EXPECT_LE(cmyk.max, 8);
  EXPECT_LT(cmyk.mean, 0.5);
}

TEST_F(PrintProfiles, DeviceLinkAppliesToRgbOutput) {
  ASSERT_EQ(colorphrase({"lut", "-q", "--phrase", phrase, "--format", "icc", path("link.icc")}), 0);
  ASSERT_TRUE(gs({"-sDEVICE=ppmraw", "-sDeviceLinkProfile=" + path("link.icc"),
                  "-sOutputFile=" + path("link.ppm"), path("chart.pdf")}));
  const levels link = compare(read_samples(dir_ / "link.ppm"), applied_);
  std::printf("icc, Ghostscript -sDeviceLinkProfile to RGB: max %d, mean %.3f\n", link.max,
              link.mean);
  EXPECT_GE(link.max, 0);
  EXPECT_LE(link.max, 4);
}

TEST_F(PrintProfiles, OutputProfileThroughCupsfilter) {
  const std::string cupsfilter = COLORPHRASE_CUPSFILTER;
  if (access(cupsfilter.c_str(), X_OK) != 0 ||
      access((std::string(COLORPHRASE_CUPS_SERVERBIN) + "/filter/gstoraster").c_str(), X_OK) != 0) {
    GTEST_SKIP() << "cupsfilter or gstoraster not found (cups, cups-filters)";
  }
  // The printer's profile is Ghostscript's own RGB output profile, the one the queue without
  // *cupsICCProfile renders with, so the two renders differ by the adjustment alone.
  ASSERT_EQ(colorphrase({"lut", "-q", "--phrase", phrase, "--format", "icc-output", "--base",
                         std::string(gs_profiles) + "/default_rgb.icc", path("printer.icc")}),
            0);
  std::ofstream(dir_ / "cups-files.conf")
      << "ServerRoot " << dir_.string() << "\nServerBin " << COLORPHRASE_CUPS_SERVERBIN
      << "\nDataDir " << COLORPHRASE_CUPS_DATADIR << "\n";
  // The example PPD as an RGB raster printer without our filter, with and without the profile.
  // The qualifier names the resolution: cups-filters finds a profile for "RGB.." but then asks
  // for "RGB..72dpi" and uses none.
  std::string ppd = raster_io::file_text(COLORPHRASE_EXAMPLE_PPD);
  const std::string filter = "0 colorphrase-cups\"";
  ASSERT_NE(ppd.find(filter), std::string::npos);
  ppd.replace(ppd.find(filter), filter.size(), "0 -\"");
  std::ofstream(dir_ / "plain.ppd") << ppd;
  std::ofstream(dir_ / "profile.ppd")
      << ppd << "*cupsICCProfile RGB..72dpi/colorphrase: \"" << path("printer.icc") << "\"\n";
  setenv("CUPS_SERVER", path("no-scheduler").c_str(), 1);
  auto render = [&](const std::string& ppd_name, const std::string& out) {
    const auto run = raster_io::run({cupsfilter, "-c", path("cups-files.conf"), "-e", "-p",
                                     path(ppd_name), "-m", "application/vnd.cups-raster", "-o",
                                     "PageSize=Card", "-o", "Resolution=72dpi", path("chart.pdf")},
                                    "", path(out), path(out + ".log"));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const auto stream = raster_io::read_stream(path(out));
    EXPECT_EQ(stream.pages.size(), 1u) << run.err;
    return stream.pages.empty() ? raster_io::page{} : stream.pages[0];
  };
  const auto plain = render("plain.ppd", "plain.ras");
  const auto adjusted = render("profile.ppd", "profile.ras");
  EXPECT_NE(raster_io::file_text(path("profile.ras.log")).find("-sOutputICCProfile="),
            std::string::npos)
      << "gstoraster did not pass the profile to Ghostscript";
  ASSERT_EQ(plain.header.cupsWidth, page_width);
  const auto expected = raster_io::expected_rgb(plain, nullptr, nullptr, phrase);
  const levels cups = compare(adjusted.data, expected);
  const levels unadjusted = compare(plain.data, expected);
  std::printf(
      "icc-output, cupsfilter *cupsICCProfile, RGB: max %d, mean %.3f (unadjusted: max %d, "
      "mean %.3f)\n",
      cups.max, cups.mean, unadjusted.max, unadjusted.mean);
  EXPECT_GE(cups.max, 0);
  EXPECT_LE(cups.max, 21);
  EXPECT_LT(cups.mean, 0.46);
}

}  // namespace
