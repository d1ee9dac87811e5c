// SPDX-License-Identifier: Apache-2.0
// Whole conversions as the scheduler would run them, through cupsfilter and a PPD but without a
// scheduler: a PPM image goes through cups-filters (imagetoraster, or imagetopdf and gstoraster
// for PWG raster) and then through colorphrase-cups, which must apply the job's phrase to the
// raster page. Each set-up of docs/cups.md is run here: the example PPD (the filter last), a
// driver that takes 8-bit RGB raster (the filter in front of it), a driverless PWG raster queue,
// and a driver that asks for CMYK raster, where the filter can do nothing and says so.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "raster_io.h"

namespace {

const char* const kPhrase = "Make skin tones a little more warm.";

// Skin tones across most of the image, with a band of other colours.
std::vector<unsigned char> test_image(unsigned width, unsigned height) {
  std::vector<unsigned char> rgb;
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      if (y < height / 4) {
        rgb.push_back(static_cast<unsigned char>(x * 255 / width));
        rgb.push_back(static_cast<unsigned char>(255 - y * 16));
        rgb.push_back(static_cast<unsigned char>(y * 40));
      } else {
        rgb.push_back(static_cast<unsigned char>(170 + x));
        rgb.push_back(static_cast<unsigned char>(120 + x / 2 + y / 4));
        rgb.push_back(static_cast<unsigned char>(90 + y));
      }
    }
  }
  return rgb;
}

using raster_io::count_lines_starting;

class CupsfilterChain : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(cupsfilter_.c_str(), X_OK) != 0) {
      GTEST_SKIP() << "cupsfilter not found at " << cupsfilter_
                   << " (Debian package cups; see scripts/install-deps)";
    }
    for (const char* filter : {"imagetoraster", "imagetopdf", "gstoraster"}) {
      if (access((serverbin_ + "/filter/" + filter).c_str(), X_OK) != 0) {
        GTEST_SKIP() << filter << " not found in " << serverbin_
                     << "/filter (Debian package cups-filters; see scripts/install-deps)";
      }
    }
    ASSERT_FALSE(dir_.path().empty());
    // cupsfilter checks a filter's file and directory permissions (strictly when run as root),
    // so the filter runs from a private copy rather than from the build tree.
    filter_ = dir_ / "colorphrase-cups";
    std::filesystem::copy_file(COLORPHRASE_CUPS_FILTER, filter_);
    ASSERT_EQ(chmod(filter_.c_str(), 0755), 0);
    // A stand-in for a printer driver that reads CUPS raster: it sends on what it gets.
    driver_ = dir_ / "rastertofoo";
    {
      std::ofstream out(driver_);
      out << "#!/bin/sh\necho 'INFO: rastertofoo read the raster' >&2\n"
          << "if [ -n \"$6\" ]; then exec cat \"$6\"; else exec cat; fi\n";
    }
    ASSERT_EQ(chmod(driver_.c_str(), 0755), 0);

    // No settings from /etc/cups: an empty server root, the system's filters and MIME data.
    {
      std::ofstream conf(dir_ / "cups-files.conf");
      conf << "ServerRoot " << dir_.path() << "\nServerBin " << serverbin_ << "\nDataDir "
           << COLORPHRASE_CUPS_DATADIR << "\n";
    }
    const unsigned width = 48, height = 32;
    const auto rgb = test_image(width, height);
    std::ofstream out(dir_ / "photo.ppm", std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    // Keep cupsfilter from asking a running scheduler about its printer.
    setenv("CUPS_SERVER", (dir_ / "no-scheduler").c_str(), 1);
  }

  // The example PPD with its filter line replaced by `lines`, in which FILTER stands for the
  // filter's absolute path and DRIVER for the stand-in driver's; also the colour model's code
  // replaced by `color_model` when given. Returns the path.
  std::string ppd(const std::string& name, std::string lines, const std::string& color_model = "") {
    std::string text = raster_io::file_text(COLORPHRASE_EXAMPLE_PPD);
    const std::string line =
        "*cupsFilter2: \"application/vnd.cups-raster application/vnd.cups-raster 0 "
        "colorphrase-cups\"";
    const size_t at = text.find(line);
    EXPECT_NE(at, std::string::npos) << "example.ppd has no colorphrase-cups filter line";
    for (const auto& [token, value] :
         {std::pair{"FILTER", filter_}, std::pair{"DRIVER", driver_}}) {
      for (size_t p; (p = lines.find(token)) != std::string::npos;) {
        lines.replace(p, std::string(token).size(), value);
      }
    }
    if (at != std::string::npos) text.replace(at, line.size(), lines);
    if (!color_model.empty()) {
      const std::string rgb = "<</cupsColorSpace 1/cupsColorOrder 0/cupsBitsPerColor 8>>";
      const size_t model = text.find(rgb);
      EXPECT_NE(model, std::string::npos);
      if (model != std::string::npos) text.replace(model, rgb.size(), color_model);
    }
    std::string path = dir_ / (name + ".ppd");
    std::ofstream(path) << text;
    return path;
  }

  std::string example_ppd() {
    return ppd("example",
               "*cupsFilter2: \"application/vnd.cups-raster application/vnd.cups-raster 0 "
               "FILTER\"");
  }

  raster_io::run_result convert(const std::string& ppd_path,
                                const std::vector<std::string>& options,
                                const std::string& out_name) {
    std::vector<std::string> argv = {cupsfilter_,
                                     "-c",
                                     dir_ / "cups-files.conf",
                                     "-e",
                                     "-p",
                                     ppd_path,
                                     "-m",
                                     "printer/foo",
                                     "-o",
                                     "PageSize=Card",
                                     "-o",
                                     "Resolution=72dpi"};
    for (const auto& o : options) {
      argv.push_back("-o");
      argv.push_back(o);
    }
    argv.push_back(dir_ / "photo.ppm");
    return raster_io::run(argv, "", dir_ / out_name, dir_ / (out_name + ".log"));
  }

  // The one page of a conversion's output.
  raster_io::page page_of(const std::string& out_name) {
    const auto s = raster_io::read_stream(dir_ / out_name);
    EXPECT_FALSE(s.cut);
    EXPECT_EQ(s.pages.size(), 1u);
    return s.pages.empty() ? raster_io::page{} : s.pages[0];
  }

  // `adjusted` is `plain` with `phrase` applied, headers equal.
  static void expect_adjusted(const raster_io::page& plain, const raster_io::page& adjusted,
                              const char* phrase) {
    ASSERT_EQ(plain.header.cupsColorSpace == CUPS_CSPACE_RGB ||
                  plain.header.cupsColorSpace == CUPS_CSPACE_SRGB,
              true);
    ASSERT_EQ(plain.header.cupsBitsPerColor, 8u);
    EXPECT_EQ(raster_io::header_difference(plain.header, adjusted.header), "");
    const auto expected = raster_io::expected_rgb(plain, nullptr, nullptr, phrase);
    EXPECT_FALSE(expected == plain.data) << "the phrase changes nothing in this image";
    EXPECT_TRUE(expected == adjusted.data)
        << "first difference: " << raster_io::first_difference(expected, adjusted.data);
  }

  const std::string cupsfilter_ = COLORPHRASE_CUPSFILTER;
  const std::string serverbin_ = COLORPHRASE_CUPS_SERVERBIN;
  raster_io::temp_dir dir_;
  std::string filter_, driver_;
};

TEST_F(CupsfilterChain, PhraseAppliedToAnImage) {
  const std::string example = example_ppd();
  // The same conversion without and with the phrase: the filter's input is the first result.
  const auto plain_run = convert(example, {}, "plain.ras");
  ASSERT_EQ(plain_run.exit_code, 0) << plain_run.err;
  // As a shell passes -o 'colorphrase-text="Make skin tones a little more warm."'.
  const auto warm_run =
      convert(example, {std::string("colorphrase-text=\"") + kPhrase + "\""}, "warm.ras");
  ASSERT_EQ(warm_run.exit_code, 0) << warm_run.err;
  for (const auto* log : {&plain_run.err, &warm_run.err}) {
    EXPECT_NE(log->find("INFO: imagetoraster (PID"), std::string::npos) << *log;
    EXPECT_NE(log->find(filter_ + " (PID"), std::string::npos) << "the filter did not run\n"
                                                               << *log;
  }
  EXPECT_EQ(
      count_lines_starting(warm_run.err, "INFO: colorphrase-cups: phrase: 1 rule; all understood"),
      1u)
      << warm_run.err;
  expect_adjusted(page_of("plain.ras"), page_of("warm.ras"), kPhrase);
}

// What a print dialog sends from the example PPD's options: a preset, a phrase of one's own, or
// both; a phrase that is not understood gives a WARNING with the rewrite, and the printer-state
// reason the queue shows.
TEST_F(CupsfilterChain, PhraseFromThePrintDialog) {
  struct dialog_case {
    const char* name;
    std::vector<std::string> options;
    const char* phrase;                 // what must have been applied
    std::vector<std::string> messages;  // lines the log must have (prefixes)
  };
  const dialog_case cases[] = {
      {"preset",
       {"ColorphrasePreset=WarmSkin"},
       kPhrase,
       {"INFO: colorphrase-cups: phrase: 1 rule; all understood",
        "STATE: -colorphrase-phrase-warning"}},
      {"own phrase",
       {"ColorphraseText=\"Custom.Make dark reds a lot more vivid.\""},
       "Make dark reds a lot more vivid.",
       {"INFO: colorphrase-cups: phrase: 1 rule; all understood"}},
      {"own phrase and preset",
       {"ColorphrasePreset=WarmSkin",
        "ColorphraseText=\"Custom.Make dark reds a lot more vivid.\""},
       "Make dark reds a lot more vivid.",
       {"WARNING: colorphrase-cups: the phrase of preset \"WarmSkin\" is ignored: the job's "
        "ColorphraseText is used"}},
      {"own phrase not understood",
       {"ColorphraseText=\"Custom.Make skin tones a little more warm. Make reds bluer.\""},
       "Make skin tones a little more warm. Make reds bluer.",
       {"WARNING: colorphrase-cups: ColorphraseText not fully understood: 1 rule, 1 sentence "
        "without a rule; stopped at offset 46: \"bluer.\"; would be understood as: Make skin "
        "tones a little more warm. Make reds more blue.",
        "STATE: +colorphrase-phrase-warning"}},
  };
  const std::string example = example_ppd();
  const auto plain_run = convert(example, {}, "plain.ras");
  ASSERT_EQ(plain_run.exit_code, 0) << plain_run.err;
  const auto plain = page_of("plain.ras");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = convert(example, c.options, "dialog.ras");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    expect_adjusted(plain, page_of("dialog.ras"), c.phrase);
    for (const auto& m : c.messages) {
      EXPECT_EQ(count_lines_starting(run.err, m), 1u) << "no line " << m << "\n" << run.err;
    }
  }
}

// The set-ups of docs/cups.md for printers with a driver of their own: the filter goes in front
// of a driver that takes 8-bit RGB raster, or replaces the "-" of a driverless queue's PWG
// raster line; a driver that asks for CMYK raster gets its pages as they are, and one WARNING.
TEST_F(CupsfilterChain, DriverSetUps) {
  struct set_up {
    const char* name;
    std::string plain_lines, filtered_lines;  // the PPD's filter lines without and with ours
    std::string color_model;                  // the ColorModel code, "" for the example's RGB
    const char* format_log;                   // a line showing the expected chain ran
    bool adjusted;
  };
  const std::string driver =
      "*cupsFilter2: \"application/vnd.cups-raster application/vnd.foo "
      "100 DRIVER\"";
  const std::string prefilter = "\n*cupsPreFilter: \"application/vnd.cups-raster 0 FILTER\"";
  const set_up cases[] = {
      {"RGB raster driver", driver, driver + prefilter, "", "INFO: rastertofoo read the raster",
       true},
      {"driverless PWG raster queue", "*cupsFilter2: \"image/pwg-raster image/pwg-raster 0 -\"",
       "*cupsFilter2: \"image/pwg-raster image/pwg-raster 0 FILTER\"", "", "INFO: gstoraster (PID",
       true},
      {"CMYK raster driver", driver, driver + prefilter,
       "<</cupsColorSpace 6/cupsColorOrder 0/cupsBitsPerColor 8>>",
       "INFO: rastertofoo read the raster", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plain_run = convert(ppd("plain", c.plain_lines, c.color_model), {}, "plain.ras");
    ASSERT_EQ(plain_run.exit_code, 0) << plain_run.err;
    const auto run = convert(ppd("filtered", c.filtered_lines, c.color_model),
                             {"ColorphrasePreset=WarmSkin"}, "filtered.ras");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find(filter_ + " (PID"), std::string::npos) << "the filter did not run\n"
                                                                  << run.err;
    EXPECT_NE(run.err.find(c.format_log), std::string::npos) << run.err;
    const auto plain = page_of("plain.ras"), filtered = page_of("filtered.ras");
    if (c.adjusted) {
      expect_adjusted(plain, filtered, kPhrase);
      EXPECT_EQ(count_lines_starting(run.err, "WARNING: colorphrase-cups:"), 0u) << run.err;
    } else {
      EXPECT_EQ(raster_io::header_difference(plain.header, filtered.header), "");
      EXPECT_TRUE(plain.data == filtered.data);
      EXPECT_EQ(count_lines_starting(run.err,
                                     "WARNING: colorphrase-cups: page 1 is CMYK, 8 bits "
                                     "per colour, chunky: the filter adjusts 8-bit "
                                     "chunky RGB only"),
                1u)
          << run.err;
    }
  }
}

}  // namespace
