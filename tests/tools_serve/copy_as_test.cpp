// SPDX-License-Identifier: Apache-2.0
// The page's settings carried elsewhere, run for real: the "copy as" texts (the `colorphrase
// apply` command through a shell, the Python call through the interpreter, the CUPS options
// through colorphrase-cups on a raster page of the same picture) and a saved preset file through
// `apply --preset`. Each must give exactly the pixels of the page's own PNG download; and the
// preset menu lists the shipped presets.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <vips/vips.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../tools_cups/raster_io.h"
#include "decoded_image.h"
#include "server_process.h"
#include "temp_dir.h"

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

using picture = serve_test::decoded;
const auto decode = serve_test::decode_png;

// Reads in binary, so PNG and raster bytes come back as they are. A file that cannot be opened
// gives an empty string, not an error.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Skin, sky, foliage and greys in bands, so that every rule below has pixels to act on.
std::vector<unsigned char> test_pixels(int width, int height) {
  // Width must be at least 2, because t divides by width - 1 to run from 0 in the first column to
  // 255 in the last.
  std::vector<unsigned char> rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Four bands of equal height: with 48 rows, rows 0 to 11 are band 0 and rows 36 to 47 are
      // band 3. As y stays below height, band never reaches 4.
      const int band = y * 4 / height;
      const unsigned char t = static_cast<unsigned char>(x * 255 / (width - 1));
      // The ramps stay within a byte: at t = 255 the three sums are 160 + 63 = 223, 150 + 51 = 201
      // and 90 + 85 = 175.
      const unsigned char rows[4][3] = {{static_cast<unsigned char>(160 + t / 4), 118, 90},
                                        {120, static_cast<unsigned char>(150 + t / 5), 230},
                                        {70, static_cast<unsigned char>(90 + t / 3), 40},
                                        {t, t, t}};
      rgb.insert(rgb.end(), rows[band], rows[band] + 3);
    }
  }
  return rgb;
}

// Gives the tests a folder for the scripts, pictures and raster files they exchange with other
// programs; path() returns a string because most uses paste it into a shell command.
class CopyAs : public colorphrase::test_support::TempDirTest {
 public:
  CopyAs() : TempDirTest("copy_as_test_") {}
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  const fs::path& dir() const { return dir_; }
  static void SetUpTestSuite() {
    // Runs once, before the first test: libvips has to be initialised before png_of makes an
    // image.
    ASSERT_EQ(VIPS_INIT("copy_as_test"), 0);
    // A write to a connection the server has closed then fails with an error the test can report,
    // instead of the signal ending the whole test program.
    signal(SIGPIPE, SIG_IGN);
  }
};

// The words a shell makes of `text` after its first word.
std::vector<std::string> shell_words(const std::string& text, const fs::path& dir) {
  // The first word is cut off and the rest becomes the arguments of printf, which repeats its
  // format for each one. Every word therefore ends in a NUL, and blanks, quotes and line breaks
  // inside a word survive.
  const fs::path out = dir / "words";
  const std::string command =
      "printf '%s\\0' " + text.substr(text.find(' ') + 1) + " > '" + out.string() + "'";
  // The command goes through a script file, so its quotes are read once, by bash, and not first by
  // the shell that system() starts. The temporary stream closes at the end of this statement,
  // before bash opens the file.
  std::ofstream(dir / "words.sh") << command << "\n";
  EXPECT_EQ(std::system(("bash '" + (dir / "words.sh").string() + "'").c_str()), 0) << text;
  std::vector<std::string> words;
  const std::string all = read_file(out);
  // The last word has its NUL too, so the step past it lands on all.size() and ends the loop:
  // "-o", NUL, "a b", NUL gives the words "-o" and "a b".
  for (size_t at = 0; at < all.size();) {
    const size_t end = all.find('\0', at);
    words.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// The values of the -o options among the words.
std::vector<std::string> print_options(const std::vector<std::string>& words) {
  std::vector<std::string> options;
  // Stopping one word early leaves room for the value, and the extra step over it keeps a value
  // from being taken for the next option.
  for (size_t i = 0; i + 1 < words.size(); ++i)
    if (words[i] == "-o") options.push_back(words[++i]);
  return options;
}

std::string png_of(const std::vector<unsigned char>& rgb, int width, int height) {
  // The image gets its own copy of the pixels, so it does not depend on the caller's vector. The
  // vector must hold width * height * 3 bytes.
  VipsImage* image =
      vips_image_new_from_memory_copy(rgb.data(), rgb.size(), width, height, 3, VIPS_FORMAT_UCHAR);
  void* buffer = nullptr;
  size_t length = 0;
  const int saved = vips_pngsave_buffer(image, &buffer, &length, nullptr);
  // Released before the result is checked, so a failed save does not leak the image.
  g_object_unref(image);
  if (saved != 0) return "";
  // The length is passed because PNG data contains zero bytes, at which a plain C string would
  // end.
  std::string png(static_cast<char*>(buffer), length);
  g_free(buffer);
  return png;
}

TEST_F(CopyAs, EachTextGivesThePixelsOfThePagesDownload) {
  serve_test::server_process server;
  ASSERT_TRUE(server.started()) << server.output();
  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(30);

  const int width = 64, height = 48;
  const std::vector<unsigned char> rgb = test_pixels(width, height);
  const std::string png = png_of(rgb, width, height);
  ASSERT_FALSE(png.empty());
  // A name with a blank and a quote, as people's files have.
  const std::string name = "it's a photo.png";
  // The copied commands name the picture without a folder, so it must also lie on disk under the
  // name given to the server. The upload below carries that name percent-encoded.
  std::ofstream(path(name), std::ios::binary) << png;
  const auto uploaded =
      client.Post("/api/images?name=it%27s%20a%20photo.png", png, "application/octet-stream");
  ASSERT_TRUE(uploaded);
  ASSERT_EQ(uploaded->status, 201) << uploaded->body;
  const std::string id = json::parse(uploaded->body)["id"];

  // All three kinds of setting together, then a phrase alone and tone settings alone. The line
  // breaks in the first phrase and in the mimic block must survive shell, Python and CUPS quoting.
  const json settings_cases[] = {
      {{"phrase", "Make skin tones a little more warm.\nMake sky blues a lot more cyan."},
       {"tone", "0.1,0.2,0,0.05,0,-0.1"},
       {"mimic", "0.1\n0.9 0.1 0\n0 1 0\n0 0.1 0.9\n0 1 1\n1 0 1\n1 1 0\n"}},
      {{"phrase", "Make foliage greens more vivid."}},
      {{"tone", "0,0.3,0,0,0,0"}},
  };
  const std::string bin = fs::path(COLORPHRASE_PROGRAM).parent_path().string();
  for (const json& base : settings_cases) {
    json settings = base;
    settings["image"] = id;
    const auto copied = client.Post("/api/copy-as", settings.dump(), "application/json");
    ASSERT_TRUE(copied);
    ASSERT_EQ(copied->status, 200) << copied->body;
    const json texts = json::parse(copied->body);
    // Only the format is added, so the reference picture and the copied texts come from the same
    // settings.
    json download = settings;
    download["format"] = "png";
    const auto page_png = client.Post("/api/download", download.dump(), "application/json");
    ASSERT_TRUE(page_png);
    ASSERT_EQ(page_png->status, 200) << page_png->body;
    const picture expected = decode(page_png->body);
    ASSERT_EQ(expected.width, width);
    const std::string output = "it's a photo-colorphrase.png";

    // The command, through a shell, with the built program first on the PATH.
    fs::remove(path(output));
    const std::string apply = texts["apply"];
    EXPECT_EQ(apply.rfind("colorphrase apply ", 0), 0u) << apply;
    std::ofstream(path("apply.sh")) << "cd '" << dir().string() << "' && PATH='" << bin
                                    << "':\"$PATH\" " << apply << " --quiet\n";
    EXPECT_EQ(std::system(("bash '" + path("apply.sh") + "'").c_str()), 0) << apply;
    EXPECT_EQ(decode(read_file(path(output))).pixels, expected.pixels) << apply;

    // The Python call, as a script.
    fs::remove(path(output));
    // Written without changes: the script finds the picture by its bare name because the command
    // below first changes to the test's folder.
    std::ofstream(path("call.py")) << texts["python"].get<std::string>();
    const std::string python = "cd '" + dir().string() + "' && " + COLORPHRASE_PYTHON_ENVIRONMENT +
                               " PYTHONPATH='" + COLORPHRASE_PYTHON_DIR + "' '" +
                               COLORPHRASE_PYTHON + "' call.py";
    EXPECT_EQ(std::system(python.c_str()), 0) << texts["python"];
    EXPECT_EQ(decode(read_file(path(output))).pixels, expected.pixels) << texts["python"];

    // The CUPS options, as lp hands them to the filter, on an 8-bit RGB raster page of the
    // picture.
    const std::string lp = texts["lp"];
    const std::vector<std::string> lp_words = shell_words(lp, dir());
    ASSERT_FALSE(lp_words.empty()) << lp;
    EXPECT_EQ(lp_words.back(), name) << lp;
    // A CUPS filter receives all options as one argument, separated by blanks. The shell's quotes
    // are gone by now, so a value with blanks must carry its own quoting.
    std::string options;
    for (const std::string& option : print_options(lp_words))
      options += (options.empty() ? "" : " ") + option;
    raster_io::page page{raster_io::make_header(width, height, CUPS_CSPACE_RGB, 3, 8), rgb};
    ASSERT_TRUE(raster_io::write_stream(path("in.ras"), CUPS_RASTER_WRITE, {page}));
    // The arguments follow the CUPS filter convention: job id, user, title, copies, options. No
    // file name follows, so the page comes from standard input.
    const raster_io::run_result filtered =
        raster_io::run({COLORPHRASE_CUPS_FILTER, "1", "tester", "copy as", "1", options},
                       path("in.ras"), path("out.ras"), path("err.txt"));
    EXPECT_EQ(filtered.exit_code, 0) << options << "\n" << read_file(path("err.txt"));
    const raster_io::stream printed = raster_io::read_stream(path("out.ras"));
    ASSERT_EQ(printed.pages.size(), 1u) << options;
    // Raw bytes can be compared because the input page holds the same 8-bit RGB pixels that went
    // into the uploaded PNG.
    EXPECT_EQ(printed.pages[0].data, expected.pixels) << options;

    // The printer application takes the same options, after its own submit command.
    const std::string app = texts["printer_app"];
    EXPECT_EQ(app.rfind("colorphrase-printer-app submit -d PRINTER ", 0), 0u) << app;
    const std::vector<std::string> app_words = shell_words(app, dir());
    // This text is not run here. Its words still start with "submit -d PRINTER", which
    // print_options passes over, so the two lists must match in content and order.
    EXPECT_EQ(print_options(app_words), print_options(lp_words)) << app;
    EXPECT_EQ(app_words.back(), name) << app;
  }
  EXPECT_EQ(server.stop(), 0);
}

TEST_F(CopyAs, PresetMenuListsThePresetsAndASavedPresetGivesTheSamePixels) {
  serve_test::server_process server({"--preset-dir", COLORPHRASE_EXAMPLE_PRESETS});
  ASSERT_TRUE(server.started()) << server.output();
  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(30);

  const auto listed = client.Get("/api/presets");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->status, 200);
  const json presets = json::parse(listed->body);
  // Without this flag the loop would pass on an empty list or one that lacks the preset.
  bool warm_skin = false;
  for (const json& preset : presets["presets"]) {
    if (preset["name"] != "WarmSkin") continue;
    warm_skin = true;
    EXPECT_NE(preset["phrase"].get<std::string>().find("skin tones"), std::string::npos);
  }
  EXPECT_TRUE(warm_skin) << listed->body;
  EXPECT_TRUE(presets["errors"].empty()) << listed->body;

  const int width = 40, height = 32;
  const std::string png = png_of(test_pixels(width, height), width, height);
  std::ofstream(path("in.png"), std::ios::binary) << png;
  const auto uploaded = client.Post("/api/images?name=in.png", png, "image/png");
  ASSERT_TRUE(uploaded);
  const std::string id = json::parse(uploaded->body)["id"];
  const json settings = {{"image", id},
                         {"phrase", "Make skin tones a little more warm. Make blues less dark."},
                         {"tone", "0,0.2,0,0,0,0.1"}};
  json saved = settings;
  saved["format"] = "preset-file";
  saved["name"] = "MyLook";
  saved["description"] = "A look from the page";
  const auto file = client.Post("/api/download", saved.dump(), "application/json");
  ASSERT_TRUE(file);
  ASSERT_EQ(file->status, 200) << file->body;
  EXPECT_NE(file->get_header_value("Content-Disposition").find("MyLook.preset"), std::string::npos);
  std::ofstream(path("MyLook.preset"), std::ios::binary) << file->body;
  // Built from the settings and not from the preset request, so the name and description stay out
  // of the reference picture.
  json download = settings;
  download["format"] = "png";
  const auto page_png = client.Post("/api/download", download.dump(), "application/json");
  ASSERT_TRUE(page_png);
  // The preset is given as a file path, and no phrase or tone is on the command line: the
  // adjustment has to come from the saved file.
  const std::string command = std::string("'") + COLORPHRASE_PROGRAM + "' apply '" +
                              path("in.png") + "' '" + path("out.png") + "' --preset '" +
                              path("MyLook.preset") + "' --quiet";
  EXPECT_EQ(std::system(command.c_str()), 0) << file->body;
  EXPECT_EQ(decode(read_file(path("out.png"))).pixels, decode(page_png->body).pixels) << file->body;

  // A name that is no file name is refused, naming the member.
  saved["name"] = "../evil";
  // Everything but the name is as in the request accepted above, so the refusal can only be due to
  // the name.
  const auto refused = client.Post("/api/download", saved.dump(), "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  EXPECT_EQ(json::parse(refused->body)["member"], "name");
  EXPECT_EQ(server.stop(), 0);
}

}  // namespace
