// SPDX-License-Identifier: Apache-2.0
// Runs the colorphrase program as a user would and checks files, exit codes and messages.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <vips/vips.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli_support.h"
#include "colorphrase/colorphrase.h"
#include "phrase/phrase_lists.h"

namespace fs = std::filesystem;

namespace {

using namespace colorphrase::cli_test_support;

// Drives the program through its commands in a directory of each test's own. Tests of apply save a
// generated picture, run the program on it and compare the loaded output with reference(), while
// others look at exit codes, messages and whether a file appeared. The codes expected here are 0
// for success, 1 for bad arguments or phrases, 2 for an unreadable input and 3 for an output that
// can't be made. Tables of cases feed the parameterized tests, and main starts libvips before any
// of them run.
const float some_mimic[19] = {0.3f, 0.9f, 0.1f, 0.0f, 0.0f, 0.8f, 0.1f, 0.1f,  0.0f, 0.9f,
                              0.0f, 1.0f, 0.9f, 1.0f, 0.0f, 0.8f, 0.9f, 0.95f, 0.1f};
// Lightness 0.2, contrast 0.3, chroma 0.25, then the red, green and blue curves at 0.1, -0.1 and
// 0.05. All lie within -1 to 1, so no range warning is due.
const float some_tone[6] = {0.2f, 0.3f, 0.25f, 0.1f, -0.1f, 0.05f};

// Writes numbers as one comma-separated argument. Nine significant digits are enough to bring a
// float back exactly, so the program works with the same values as reference(): 0.2f becomes
// 0.200000003 and 0.5f stays 0.5. Fewer digits could make the byte comparison fail.
std::string joined(const float* values, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    std::ostringstream number;
    number.precision(9);
    number << values[i];
    out += (i ? "," : "") + number.str();
  }
  return out;
}

// Selects which parts of the pass a case turns on. A null phrase and an empty one are different
// cases: the empty one still puts --phrase on the command line.
struct pass_case {
  const char* name;
  const char* phrase;  // nullptr: no --phrase
  bool mimic, tone;
};

class png_round_trip : public cli_test, public ::testing::WithParamInterface<pass_case> {};

TEST_P(png_round_trip, gives_the_bytes_of_the_library) {
  const pass_case& c = GetParam();
  const pixels input = make_pixels(61, 37, 3);  // odd sizes: partial tiles and strips
  ASSERT_TRUE(save(input, path("in.png")));
  std::vector<std::string> args = {"apply", path("in.png"), path("out.png"), "--quiet"};
  if (c.phrase != nullptr) args.insert(args.end(), {"--phrase", c.phrase});
  if (c.mimic) args.insert(args.end(), {"--mimic", joined(some_mimic, 19)});
  if (c.tone) args.insert(args.end(), {"--tone", joined(some_tone, 6)});
  const run_result result = run(args);
  ASSERT_EQ(result.code, 0) << result.err;
  // Parts the case leaves out go to the library as null, matching the options left off the command
  // line.
  EXPECT_TRUE(same_pixels(
      reference(input, c.mimic ? some_mimic : nullptr, c.tone ? some_tone : nullptr, c.phrase),
      load(path("out.png"))));
}

// The name of a case becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    passes, png_round_trip,
    ::testing::Values(pass_case{"nothing", nullptr, false, false},
                      pass_case{"phrase",
                                "Make dark reds a lot more vivid. make all colors except "
                                "skin tones slightly less cool.",
                                false, false},
                      // An empty phrase still brings the final fold-back.
                      pass_case{"empty_phrase", "", true, false},
                      pass_case{"mimic", nullptr, true, false},
                      pass_case{"tone", nullptr, false, true},
                      pass_case{"everything",
                                "Make colors a lot more contrasty. Make blues less dark.", true,
                                true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(cli_test, numbers_may_be_separate_arguments_and_negative) {
  const pixels input = make_pixels(16, 16, 3);
  ASSERT_TRUE(save(input, path("in.png")));
  // The first value is negative, so its argument begins with a dash just as an option does. The
  // file names follow the sixth number directly, so the parser also has to stop collecting numbers
  // there.
  const float tone[6] = {-0.25f, 0.5f, 0, 0, 0, 0};
  const run_result result = run({"apply", "--tone", "-0.25", "0.5", "0", "0", "0", "0",
                                 path("in.png"), path("out.png"), "-q"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_TRUE(same_pixels(reference(input, nullptr, tone, nullptr), load(path("out.png"))));
}

TEST_F(cli_test, mimic_block_from_a_file) {
  const pixels input = make_pixels(16, 16, 3);
  ASSERT_TRUE(save(input, path("in.png")));
  // The first line begins with # and has to be skipped; the 19 numbers after it are the curve and
  // six RGB triples.
  write_file(path("mimic.txt"),
             "# curve, then red green blue cyan magenta yellow\n" + joined(some_mimic, 19) + "\n");
  const run_result result =
      run({"apply", path("in.png"), path("out.png"), "--mimic", path("mimic.txt"), "-q"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_TRUE(same_pixels(reference(input, some_mimic, nullptr, nullptr), load(path("out.png"))));
}

TEST_F(cli_test, alpha_passes_through_unchanged) {
  // The fourth band is alpha and holds generated values, so a change to it, or an output without
  // it, shows up in the comparison.
  const pixels input = make_pixels(33, 21, 4);
  ASSERT_TRUE(save(input, path("in.png")));
  const char* phrase = "Make reds a lot more vivid.";
  const run_result result = run({"apply", path("in.png"), path("out.png"), "--phrase", phrase});
  ASSERT_EQ(result.code, 0) << result.err;
  // The reference writes only the colour bytes, so its alpha is the input's.
  EXPECT_TRUE(same_pixels(reference(input, nullptr, nullptr, phrase), load(path("out.png"))));
}

TEST_F(cli_test, greyscale_is_processed_as_rgb) {
  pixels grey = make_pixels(20, 10, 1);
  ASSERT_TRUE(save(grey, path("grey.png")));
  // The expected picture repeats each grey byte three times. As same_pixels compares band counts
  // too, the output has to be a three-band file even though the input had one band.
  pixels as_rgb{grey.width, grey.height, 3, {}};
  for (uint8_t v : grey.data) as_rgb.data.insert(as_rgb.data.end(), {v, v, v});
  const char* phrase = "Make grays a lot more warm.";
  const run_result result = run({"apply", path("grey.png"), path("out.png"), "--phrase", phrase});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.err.find("greyscale"), std::string::npos) << result.err;
  EXPECT_TRUE(same_pixels(reference(as_rgb, nullptr, nullptr, phrase), load(path("out.png"))));
}

TEST_F(cli_test, sixteen_bit_input_is_reduced_with_a_note) {
  const pixels input = make_pixels(24, 12, 3);
  std::vector<uint16_t> wide;
  // Multiplying by 257 puts the same byte in both halves: 128 becomes 32896, or 0x8080, and 255
  // becomes 65535. Reducing to 8 bits therefore gives back exactly the original byte, and the
  // 8-bit picture can serve as the reference.
  for (uint8_t v : input.data) wide.push_back(static_cast<uint16_t>(v * 257));
  // The size is in bytes, two for each sample.
  VipsImage* image = vips_image_new_from_memory_copy(wide.data(), wide.size() * 2, input.width,
                                                     input.height, 3, VIPS_FORMAT_USHORT);
  // Marks the samples as 16-bit RGB, so that the PNG is saved at that depth and the program has
  // something to reduce.
  image->Type = VIPS_INTERPRETATION_RGB16;
  ASSERT_TRUE(save(image, path("in16.png")));
  g_object_unref(image);
  const char* phrase = "Make blues more cyan.";
  const run_result result = run({"apply", path("in16.png"), path("out.png"), "--phrase", phrase});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.err.find("16-bit"), std::string::npos) << result.err;
  EXPECT_TRUE(same_pixels(reference(input, nullptr, nullptr, phrase), load(path("out.png"))));
}

struct format_case {
  const char* input;
  const char* output;
  bool lossless;  // the output holds exactly the computed bytes
};

class format_test : public cli_test, public ::testing::WithParamInterface<format_case> {};

TEST_P(format_test, loads_and_writes) {
  const format_case& c = GetParam();
  ASSERT_TRUE(save(make_pixels(40, 30, 3), path(c.input)));
  // The input as libvips decodes it is what the pass sees.
  const std::optional<pixels> decoded = load(path(c.input));
  // Starting from the decoded pixels takes the input's own compression out of the comparison. A
  // JPEG input can so be checked exactly, although its pixels differ from those make_pixels gave.
  ASSERT_TRUE(decoded);
  const char* phrase = "Make skin tones slightly more warm.";
  const run_result result = run({"apply", path(c.input), path(c.output), "--phrase", phrase, "-q"});
  ASSERT_EQ(result.code, 0) << result.err;
  const std::optional<pixels> written = load(path(c.output));
  ASSERT_TRUE(written) << c.output << " does not load";
  // JPEG and WebP as written here may change the bytes, so for them just the size and the band
  // count are checked.
  if (c.lossless) {
    EXPECT_TRUE(same_pixels(reference(*decoded, nullptr, nullptr, phrase), written));
  } else {
    EXPECT_EQ(written->width, 40);
    EXPECT_EQ(written->height, 30);
    EXPECT_EQ(written->bands, 3);
  }
}

// The lossless flag depends on the output format alone, which is why in.jpg to out.png is true and
// in.png to out.jpg is false.
INSTANTIATE_TEST_SUITE_P(formats, format_test,
                         ::testing::Values(format_case{"in.jpg", "out.png", true},
                                           format_case{"in.png", "out.jpg", false},
                                           format_case{"in.tif", "out.png", true},
                                           format_case{"in.png", "out.tif", true},
                                           format_case{"in.png", "out.webp", false},
                                           format_case{"in.ppm", "out.ppm", true}),
                         [](const auto& info) {
                           return input_to_output_name(info.param.input, info.param.output);
                         });

TEST_F(cli_test, keeps_icc_profile_and_resolution) {
  VipsImage* image = to_vips(make_pixels(16, 16, 3));
  VipsBlob* profile = nullptr;
  // Loads the sRGB profile built into libvips, so the test needs no profile file.
  ASSERT_EQ(vips_profile_load("srgb", &profile, nullptr), 0);
  size_t profile_length = 0;
  const void* profile_data = vips_blob_get(profile, &profile_length);
  vips_image_set_blob_copy(image, VIPS_META_ICC_NAME, profile_data, profile_length);
  // Copied before the blob is released on the next line, because profile_data points into the
  // blob.
  const std::string expected_profile(static_cast<const char*>(profile_data), profile_length);
  vips_area_unref(VIPS_AREA(profile));
  // libvips counts pixels per millimetre, so 300 per inch is 300 / 25.4, about 11.81. The vertical
  // value differs so that swapped axes would be noticed.
  image->Xres = 300 / 25.4;
  image->Yres = 150 / 25.4;
  ASSERT_TRUE(save(image, path("in.tif")));
  g_object_unref(image);

  const run_result result =
      run({"apply", path("in.tif"), path("out.tif"), "--phrase", "Make reds more vivid."});
  ASSERT_EQ(result.code, 0) << result.err;
  VipsImage* out = vips_image_new_from_file(path("out.tif").c_str(), nullptr);
  ASSERT_NE(out, nullptr);
  const void* data = nullptr;
  size_t length = 0;
  ASSERT_EQ(vips_image_get_blob(out, VIPS_META_ICC_NAME, &data, &length), 0) << "no profile";
  // The bytes belong to `out`, so they are copied and compared before it is released.
  EXPECT_EQ(std::string(static_cast<const char*>(data), length), expected_profile);
  // Converted back to pixels per inch; the tolerance allows for rounding in the file and in the
  // arithmetic.
  EXPECT_NEAR(out->Xres * 25.4, 300, 1e-3);
  EXPECT_NEAR(out->Yres * 25.4, 150, 1e-3);
  g_object_unref(out);
}

// Whether OUTPUT is there before a failing run. A failure has to leave either state as it was.
enum class existing { none, old_output };

struct bad_input_case {
  const char* name;
  const char* file;
  const char* reason;  // a word the message must hold
};

class bad_input_test : public cli_test, public ::testing::WithParamInterface<bad_input_case> {
 protected:
  // Writes the broken file the case names.
  void make_input() {
    // Returns void because ASSERT_TRUE can only be used in a function that returns nothing. The
    // "missing" case matches no branch, so no file is written for it.
    const bad_input_case& c = GetParam();
    const std::string name = c.name;
    if (name == "truncated_png" || name == "truncated_jpeg") {
      // The whole picture takes its suffix from the case's file, so that it is encoded in the
      // matching format before it is cut.
      const fs::path whole = path(std::string("whole") + fs::path(c.file).extension().string());
      ASSERT_TRUE(save(make_pixels(300, 200, 3), whole));
      const std::string bytes = read_whole_file(whole);
      // Keeping the first half leaves the start of the file intact, so the format is recognized
      // and the failure comes from the pixel data that ends early.
      write_file(path(c.file), bytes.substr(0, bytes.size() / 2));
      // Removed so that stray_files() finds nothing but what the program itself left behind.
      fs::remove(whole);
    } else if (name == "garbage") {
      write_file(path(c.file), "this is not an image at all\n");
    } else if (name == "cmyk") {
      VipsImage* image = to_vips(make_pixels(8, 8, 4));
      // Without this mark the four bands could be taken for RGB with alpha, which is an accepted
      // input.
      image->Type = VIPS_INTERPRETATION_CMYK;
      ASSERT_TRUE(save(image, path(c.file)));
      g_object_unref(image);
    }
  }
};

TEST_P(bad_input_test, exits_2_and_leaves_output_alone) {
  const bad_input_case& c = GetParam();
  make_input();
  // The order matters: the second round creates out.png, so the round that expects no file has to
  // come first.
  for (existing before : {existing::none, existing::old_output}) {
    SCOPED_TRACE(before == existing::none ? "no OUTPUT before" : "OUTPUT existed");
    if (before == existing::old_output) write_file(path("out.png"), "previous contents");
    const run_result result =
        run({"apply", path(c.file), path("out.png"), "--phrase", "Make reds more vivid."});
    EXPECT_EQ(result.code, 2) << result.err;
    EXPECT_NE(result.err.find(c.file), std::string::npos) << "names the file: " << result.err;
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    // One newline means one line of message, with no extra output from the image library around
    // it.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    if (before == existing::none)
      EXPECT_FALSE(fs::exists(path("out.png")));
    else
      EXPECT_EQ(read_whole_file(path("out.png")), "previous contents");
    // Catches a temporary file left by the failed run. Names in the list need not exist, so it
    // also serves the case without an input.
    EXPECT_EQ(stray_files({c.file, "out.png"}), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(inputs, bad_input_test,
                         ::testing::Values(bad_input_case{"truncated_png", "cut.png", "truncated"},
                                           bad_input_case{"truncated_jpeg", "cut.jpg", "truncated"},
                                           bad_input_case{"garbage", "junk.png", "corrupt"},
                                           bad_input_case{"missing", "absent.png", "no such file"},
                                           bad_input_case{"cmyk", "print.tif", "CMYK"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(cli_test, unwritable_output_exits_3) {
  ASSERT_TRUE(save(make_pixels(8, 8, 3), path("in.png")));
  // The input is good and the output's directory does not exist. With a single OUTPUT the program
  // doesn't create the directory but fails with 3.
  const run_result result = run({"apply", path("in.png"), path("missing-dir/out.png")});
  EXPECT_EQ(result.code, 3) << result.err;
  EXPECT_NE(result.err.find("missing-dir"), std::string::npos) << result.err;
}

TEST_F(cli_test, unknown_output_format_is_a_usage_error) {
  ASSERT_TRUE(save(make_pixels(8, 8, 3), path("in.png")));
  // An unknown suffix is named; a name without one is told so, not called the format "".
  const struct {
    const char* output;
    const char* said;
  } cases[] = {{"out.xyz", "unknown output format \".xyz\""},
               {"out", "has no suffix to name its format"}};
  for (const auto& c : cases) {
    const run_result result = run({"apply", path("in.png"), path(c.output)});
    EXPECT_EQ(result.code, 1) << result.err;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    // Both messages also have to tell the user which suffixes may be used.
    EXPECT_NE(result.err.find("use .png"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(path(c.output)));
  }
}

TEST_F(cli_test, output_naming_the_input_needs_in_place) {
  const pixels input = make_pixels(12, 12, 3);
  ASSERT_TRUE(save(input, path("photo.png")));
  const std::string original = read_whole_file(path("photo.png"));
  const char* phrase = "Make greens less vivid.";
  // A second spelling of the same path must be caught too.
  const std::string same = (dir_ / "." / "photo.png").string();
  run_result result = run({"apply", path("photo.png"), same, "--phrase", phrase});
  EXPECT_EQ(result.code, 1) << result.err;
  EXPECT_NE(result.err.find("--in-place"), std::string::npos) << result.err;
  // The refusal has to come before anything is written: the file is compared as raw bytes, not as
  // decoded pixels.
  EXPECT_EQ(read_whole_file(path("photo.png")), original);

  result = run({"apply", path("photo.png"), same, "--phrase", phrase, "--in-place"});
  ASSERT_EQ(result.code, 0) << result.err;
  // The expected pixels come from the picture in memory, because the file it was saved to has been
  // overwritten by now.
  EXPECT_TRUE(same_pixels(reference(input, nullptr, nullptr, phrase), load(path("photo.png"))));
}

TEST_F(cli_test, phrase_problems_warn_and_strict_refuses) {
  ASSERT_TRUE(save(make_pixels(8, 8, 3), path("in.png")));
  // The word "the" is not understood, which gives a warning with a caret but still an output.
  const char* phrase = "Make the reds more vivid.";
  run_result result = run({"apply", path("in.png"), path("out.png"), "--phrase", phrase});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_TRUE(fs::exists(path("out.png")));
  EXPECT_NE(result.err.find("warning"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find('^'), std::string::npos) << result.err;

  // Uses a new output name, as out.png from the run before would make the check for a missing file
  // fail.
  result = run({"apply", path("in.png"), path("strict.png"), "--phrase", phrase, "--strict"});
  EXPECT_EQ(result.code, 1) << result.err;
  EXPECT_NE(result.err.find('^'), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(path("strict.png")));

  // A fully understood text passes --strict.
  result = run({"apply", path("in.png"), path("strict.png"), "--phrase", "Make reds more vivid.",
                "--strict"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.err, "");
}

// A phrase that makes no rule at all, and numbers outside their documented ranges, are warnings
// that name them; --strict refuses them and writes nothing.
TEST_F(cli_test, a_phrase_without_rules_and_numbers_out_of_range_warn_or_fail_under_strict) {
  ASSERT_TRUE(save(make_pixels(8, 8, 3), path("in.png")));
  struct warned_case {
    std::vector<std::string> options;
    std::string warning;
  };
  // Numbers in the messages count from 1. In the --mimic case number 1 is the curve and the
  // triples start at 2, 5, 8, 11, 14 and 17, so number 18 is the green of the last triple, yellow.
  // That case also separates its numbers with spaces rather than commas.
  const std::vector<warned_case> cases = {
      {{"--phrase", ""}, "the phrase \"\" makes no rule"},
      {{"--phrase", "reds"}, "the phrase \"reds\" makes no rule"},
      {{"--tone", "0,0,0,0,0,5"}, "--tone: number 6 (blue curve) is 5, outside -1 to 1"},
      {{"--tone", "-1.5,0,0,0,0,0"}, "--tone: number 1 (lightness) is -1.5, outside -1 to 1"},
      {{"--mimic", "0 1 0 0 0 1 0 0 0 1 0 1 1 1 0 1 1 1.25 0"},
       "--mimic: number 18 (green of yellow's image) is 1.25, outside 0 to 1"},
  };
  for (const warned_case& c : cases) {
    SCOPED_TRACE(c.warning);
    std::vector<std::string> args = {"apply", path("in.png"), path("out.png")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // Clears the last round's output, so that finding the file below proves this run wrote it.
    fs::remove(path("out.png"));
    run_result result = run(args);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.err.find("warning: " + c.warning), std::string::npos) << result.err;
    EXPECT_TRUE(fs::exists(path("out.png")));

    // The run without --strict has just written this file; it has to go before its absence can be
    // checked.
    fs::remove(path("out.png"));
    args.emplace_back("--strict");
    result = run(args);
    EXPECT_EQ(result.code, 1) << result.err;
    EXPECT_NE(result.err.find("error: "), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(path("out.png")));
  }
  // The ends of the ranges are inside them.
  const run_result edges =
      run({"apply", path("in.png"), path("out.png"), "--tone", "-1,1,0,0,0,1", "--strict", "-q"});
  // Lightness at -1, and contrast and the blue curve at 1, pass even --strict, so the limits
  // themselves are allowed.
  EXPECT_EQ(edges.code, 0) << edges.err;
  EXPECT_EQ(edges.err, "");
}

TEST_F(cli_test, batch_reports_a_failed_file_and_goes_on) {
  ASSERT_TRUE(save(make_pixels(10, 10, 3), path("a.png")));
  ASSERT_TRUE(save(make_pixels(12, 8, 3), path("c.jpg")));
  // The broken file stands between two good ones, so c.jpg is written only if the program goes on
  // after the failure. The exit code still reports it.
  write_file(path("b.png"), "broken");
  const run_result result = run({"apply", path("a.png"), path("b.png"), path("c.jpg"), "--out-dir",
                                 path("out"), "--phrase", "Make reds more vivid."});
  EXPECT_EQ(result.code, 2) << result.err;
  EXPECT_NE(result.err.find("b.png"), std::string::npos) << result.err;
  // The test never creates the directory "out", so loading from it also shows that --out-dir makes
  // its folder.
  EXPECT_TRUE(load(path("out/a.png")));
  EXPECT_TRUE(load(path("out/c.jpg")));
  EXPECT_FALSE(fs::exists(path("out/b.png")));

  // With --format the suffix is replaced and the base name kept: a.png becomes tif/a.tif.
  const run_result converted =
      run({"apply", path("a.png"), path("c.jpg"), "--out-dir", path("tif"), "--format", "tif"});
  EXPECT_EQ(converted.code, 0) << converted.err;
  EXPECT_TRUE(load(path("tif/a.tif")));
  EXPECT_TRUE(load(path("tif/c.tif")));
}

// Two inputs of one name in --out-dir: the first names the output, whether or not it succeeds,
// and the second is refused with the first one's name, never said to be written.
TEST_F(cli_test, batch_inputs_of_one_name_make_one_output) {
  fs::create_directories(path("x"));
  fs::create_directories(path("y"));
  // The widths 10 and 12 tell the two pictures apart, so the width of out/a.png shows which input
  // it was made from.
  ASSERT_TRUE(save(make_pixels(10, 10, 3), path("x/a.png")));
  ASSERT_TRUE(save(make_pixels(12, 8, 3), path("y/a.png")));
  const run_result result = run({"apply", path("x/a.png"), path("y/a.png"), "--out-dir",
                                 path("out"), "--phrase", "Make reds more vivid."});
  // A clash of output names counts as an output that can't be made, hence 3.
  EXPECT_EQ(result.code, 3) << result.err;
  EXPECT_NE(result.err.find("out/a.png: not made from " + path("y/a.png").string() +
                            ": it is the output of " + path("x/a.png").string() +
                            ", an earlier input of the same name"),
            std::string::npos)
      << result.err;
  const auto written = load(path("out/a.png"));
  ASSERT_TRUE(written);
  EXPECT_EQ(written->width, 10);

  // Now the first input is broken. It still claims the name out/b.png, so the valid second one is
  // refused, and the result is 3 rather than the 2 an unreadable input alone gives.
  write_file(path("x/b.png"), "broken");
  ASSERT_TRUE(save(make_pixels(12, 8, 3), path("y/b.png")));
  const run_result failed_first =
      run({"apply", path("x/b.png"), path("y/b.png"), "--out-dir", path("out")});
  EXPECT_EQ(failed_first.code, 3) << failed_first.err;
  EXPECT_NE(failed_first.err.find("it is the output of " + path("x/b.png").string()),
            std::string::npos)
      << failed_first.err;
  // The first input failed, so a message that the output was written already would be untrue.
  EXPECT_EQ(failed_first.err.find("written already"), std::string::npos) << failed_first.err;
  EXPECT_FALSE(fs::exists(path("out/b.png")));
}

// The caret stands under the first byte of `word` in the line above it.
::testing::AssertionResult caret_under(const std::string& output, const std::string& line_text,
                                       const std::string& word) {
  // Reads line by line and keeps the line before, so a caret counts only when it stands directly
  // below the text.
  std::istringstream lines(output);
  std::string previous, line;
  while (std::getline(lines, line)) {
    const size_t text_at = previous.find(line_text);
    if (text_at != std::string::npos && line.find('^') != std::string::npos) {
      // If the text begins at column 2 of its line and the word at byte 5 of the text, the caret
      // belongs at column 7. Any indentation the program prints is thereby allowed for.
      const size_t expected = text_at + line_text.find(word);
      // The first caret line below the text decides the result; later ones are not looked at.
      if (line.find('^') == expected) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure()
             << "caret at column " << line.find('^') << ", expected " << expected << "\n"
             << output;
    }
    previous = line;
  }
  return ::testing::AssertionFailure() << "no caret line under \"" << line_text << "\":\n"
                                       << output;
}

TEST_F(cli_test, explain_points_at_the_word_not_understood) {
  const run_result result = run({"explain", "Make the reds more vivid."});
  EXPECT_NE(result.code, 0);
  // The explanation goes to standard output even when the phrase is not understood.
  EXPECT_TRUE(caret_under(result.out, "Make the reds more vivid.", "the"));
  EXPECT_NE(result.out.find("leave out \"the\""), std::string::npos) << result.out;
}

TEST_F(cli_test, explain_lists_each_sentence_and_exits_0_when_all_is_understood) {
  // The second sentence starts with a small letter on purpose: it has to be understood as well for
  // the exit code to be 0.
  const run_result result = run({"explain",
                                 "Make dark reds a lot more vivid. make all colors "
                                 "except skin tones slightly less cool."});
  EXPECT_EQ(result.code, 0) << result.out;
  EXPECT_NE(result.out.find("\"dark\""), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("class \"skin tones\" (skintone colors)"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("strength 0.3"), std::string::npos) << result.out;
}

TEST_F(cli_test, explain_names_the_missing_word_and_fails) {
  // The sentence has no word such as "more" or "less", and the explanation has to say that the
  // amount is missing.
  const run_result result = run({"explain", "Make reds light."});
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.out.find("amount"), std::string::npos) << result.out;
}

TEST_F(cli_test, explain_json_and_phrase_file) {
  write_file(path("phrase.txt"), "Make the reds more vivid.\n");
  const run_result result = run({"explain", "--phrase-file", path("phrase.txt"), "--json"});
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.out.find("\"ok\": false"), std::string::npos) << result.out;
  // The offset counts from 0: "Make " takes five bytes, so "the" starts at 5.
  EXPECT_NE(result.out.find("\"stop_offset\": 5"), std::string::npos) << result.out;
}

TEST_F(cli_test, vocabulary_lists_every_phrase_with_its_word) {
  const run_result result = run({"vocabulary"});
  ASSERT_EQ(result.code, 0);
  // Walks the library's own word lists, categories 1 to 5, so a phrase added to one of them is
  // checked without a change here.
  for (int category = 1; category <= 5; ++category)
    for (const auto& entry :
         colorphrase::phrases_of(static_cast<colorphrase::word_category>(category))) {
      // An entry with an empty phrase has no text of its own to look for in the listing.
      if (*entry.phrase == 0) continue;
      EXPECT_NE(result.out.find(std::string("  ") + entry.phrase), std::string::npos)
          << entry.phrase;
      EXPECT_NE(result.out.find(colorphrase::describe_word(entry.word).text), std::string::npos);
    }
  // Fixes the layout of one line too, including the spaces that align the arrow.
  EXPECT_NE(result.out.find("skin tones               -> skintone colors"), std::string::npos);
}

struct usage_case {
  const char* name;
  std::vector<std::string> args;
  int code;
};

// GoogleTest finds these functions by the argument's type. Without them it prints a struct as raw
// bytes, which for pointers can change from run to run.
void PrintTo(const usage_case& c, std::ostream* out) { *out << c.name; }
void PrintTo(const pass_case& c, std::ostream* out) { *out << c.name; }
void PrintTo(const format_case& c, std::ostream* out) { *out << c.input << " -> " << c.output; }
void PrintTo(const bad_input_case& c, std::ostream* out) { *out << c.name; }

class usage_test : public cli_test, public ::testing::WithParamInterface<usage_case> {};

TEST_P(usage_test, exit_code) {
  const run_result result = run(GetParam().args);
  // The image files named in these cases don't exist, and a missing input would give 2. The
  // expected 1 shows that the arguments are checked before an image is opened.
  EXPECT_EQ(result.code, GetParam().code) << result.out << result.err;
  if (GetParam().code != 0) {
    EXPECT_NE(result.err.find("error"), std::string::npos) << result.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    arguments, usage_test,
    ::testing::Values(
        usage_case{"help", {"--help"}, 0}, usage_case{"version", {"--version"}, 0},
        usage_case{"apply_help", {"apply", "--help"}, 0},
        usage_case{"explain_help", {"explain", "--help"}, 0},
        usage_case{"vocabulary_help", {"vocabulary", "--help"}, 0},
        usage_case{"demo_help", {"demo", "--help"}, 0}, usage_case{"no_command", {}, 1},
        usage_case{"unknown_command", {"frobnicate"}, 1},
        usage_case{"one_file", {"apply", "only-one.png"}, 1},
        usage_case{"unknown_option", {"apply", "a.png", "b.png", "--bogus"}, 1},
        usage_case{"tone_too_short", {"apply", "a.png", "b.png", "--tone", "1,2,3"}, 1},
        usage_case{"tone_not_numbers", {"apply", "a.png", "b.png", "--tone", "1,2,3,4,5,x"}, 1},
        usage_case{"mimic_missing_file", {"apply", "a.png", "b.png", "--mimic", "nofile.txt"}, 1},
        usage_case{"zero_threads", {"apply", "a.png", "b.png", "--threads", "0"}, 1},
        usage_case{"explain_nothing", {"explain"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(cli_test, version_names_the_program) {
  const run_result result = run({"--version"});
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(result.out.rfind("colorphrase ", 0), 0u) << result.out;
}

TEST_F(cli_test, demo_writes_the_contact_sheet) {
  const run_result result = run({"demo", path("demo")});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.out.find("contact-sheet.png"), std::string::npos) << result.out;
  const std::optional<pixels> sheet = load(path("demo/contact-sheet.png"));
  ASSERT_TRUE(sheet);
  EXPECT_GT(sheet->width, 1000);
  const std::optional<pixels> before = load(path("demo/chart.png"));
  const std::optional<pixels> after = load(path("demo/01-reds-vivid.png"));
  // Both have to be loaded before their data is read below; the ASSERT ends the test if either is
  // missing.
  ASSERT_TRUE(before && after);
  // Compares the chart with its version made more vivid in the reds. Equal bytes would mean the
  // phrase had no effect.
  EXPECT_NE(before->data, after->data) << "the example phrase changed nothing";
}

}  // namespace

int main(int argc, char** argv) {
  // The tests create and load images through libvips, so it has to be started before they run. If
  // it can't be, the program ends with 1 and runs none.
  if (VIPS_INIT(argv[0]) != 0) return 1;
  ::testing::InitGoogleTest(&argc, argv);
  // The result is kept so that libvips can be shut down after the last test and before the program
  // returns it.
  const int result = RUN_ALL_TESTS();
  vips_shutdown();
  return result;
}
