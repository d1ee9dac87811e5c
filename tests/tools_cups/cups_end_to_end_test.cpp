// A whole conversion as the scheduler would run it, through cupsfilter and the example PPD but
// without a scheduler: a PPM image goes through cups-filters' imagetoraster and then through
// colorphrase-cups, which must apply the job's phrase to the raster page.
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

TEST(CupsEndToEnd, PhraseAppliedToAnImageThroughCupsfilter) {
  const std::string cupsfilter = COLORPHRASE_CUPSFILTER;
  const std::string serverbin = COLORPHRASE_CUPS_SERVERBIN;
  if (access(cupsfilter.c_str(), X_OK) != 0) {
    GTEST_SKIP() << "cupsfilter not found at " << cupsfilter
                 << " (Debian package cups; see scripts/install-deps)";
  }
  if (access((serverbin + "/filter/imagetoraster").c_str(), X_OK) != 0) {
    GTEST_SKIP() << "imagetoraster not found in " << serverbin
                 << "/filter (Debian package cups-filters; see scripts/install-deps)";
  }

  raster_io::temp_dir dir;
  ASSERT_FALSE(dir.path().empty());
  // cupsfilter checks a filter's file and directory permissions (strictly when run as root),
  // so the filter runs from a private copy rather than from the build tree.
  const std::string filter = dir / "colorphrase-cups";
  std::filesystem::copy_file(COLORPHRASE_CUPS_FILTER, filter);
  ASSERT_EQ(chmod(filter.c_str(), 0755), 0);

  // No settings from /etc/cups: an empty server root, the system's filters and MIME data.
  {
    std::ofstream conf(dir / "cups-files.conf");
    conf << "ServerRoot " << dir.path() << "\nServerBin " << serverbin << "\nDataDir "
         << COLORPHRASE_CUPS_DATADIR << "\n";
  }
  // The example PPD with the filter named by its absolute path.
  std::string ppd = raster_io::file_text(COLORPHRASE_EXAMPLE_PPD);
  const std::string filter_line_end = " 0 colorphrase-cups\"";
  const size_t at = ppd.find(filter_line_end);
  ASSERT_NE(at, std::string::npos) << "example.ppd has no colorphrase-cups filter line";
  ppd.replace(at, filter_line_end.size(), " 0 " + filter + "\"");
  {
    std::ofstream out(dir / "test.ppd");
    out << ppd;
  }

  const unsigned width = 48, height = 32;
  const auto rgb = test_image(width, height);
  {
    std::ofstream out(dir / "photo.ppm", std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  }
  // Keep cupsfilter from asking a running scheduler about its printer.
  setenv("CUPS_SERVER", (dir / "no-scheduler").c_str(), 1);

  auto convert = [&](const std::vector<std::string>& options, const std::string& out_name) {
    std::vector<std::string> argv = {cupsfilter,
                                     "-c",
                                     dir / "cups-files.conf",
                                     "-e",
                                     "-p",
                                     dir / "test.ppd",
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
    argv.push_back(dir / "photo.ppm");
    return raster_io::run(argv, "", dir / out_name, dir / (out_name + ".log"));
  };

  // The same conversion without and with the phrase: the filter's input is the first result.
  const auto plain_run = convert({}, "plain.ras");
  ASSERT_EQ(plain_run.exit_code, 0) << plain_run.err;
  // As a shell passes -o 'colorphrase-text="Make skin tones a little more warm."'.
  const auto warm_run = convert({std::string("colorphrase-text=\"") + kPhrase + "\""}, "warm.ras");
  ASSERT_EQ(warm_run.exit_code, 0) << warm_run.err;
  for (const auto* log : {&plain_run.err, &warm_run.err}) {
    EXPECT_NE(log->find("INFO: imagetoraster (PID"), std::string::npos) << *log;
    EXPECT_NE(log->find(filter + " (PID"), std::string::npos) << "the filter did not run\n" << *log;
  }
  EXPECT_NE(warm_run.err.find("INFO: colorphrase-cups: phrase: 1 rule; all understood"),
            std::string::npos)
      << warm_run.err;

  const auto plain = raster_io::read_stream(dir / "plain.ras");
  const auto warm = raster_io::read_stream(dir / "warm.ras");
  ASSERT_EQ(plain.pages.size(), 1u);
  ASSERT_EQ(warm.pages.size(), 1u);
  EXPECT_FALSE(plain.cut || warm.cut);
  const auto& page = plain.pages[0];
  ASSERT_EQ(page.header.cupsColorSpace, CUPS_CSPACE_RGB);
  ASSERT_EQ(page.header.cupsBitsPerColor, 8u);
  ASSERT_EQ(page.header.cupsColorOrder, CUPS_ORDER_CHUNKED);
  EXPECT_EQ(raster_io::header_difference(page.header, warm.pages[0].header), "");

  const auto expected = raster_io::expected_rgb(page, nullptr, nullptr, kPhrase);
  EXPECT_FALSE(expected == page.data) << "the phrase changes nothing in this image";
  EXPECT_TRUE(expected == warm.pages[0].data)
      << "first difference: " << raster_io::first_difference(expected, warm.pages[0].data);
}

}  // namespace
