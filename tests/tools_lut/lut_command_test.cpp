// SPDX-License-Identifier: Apache-2.0
// The lut command end to end: each exported file applied by an applier that knows nothing of
// the library (a tetrahedral interpolator, LittleCMS, ImageMagick), against the library's own
// pass on the same bytes; and the command's errors.
#include <gtest/gtest.h>
#include <lcms2.h>
#include <lcms2_plugin.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lut_appliers.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using lut_check::bytes;

constexpr const char* overview_text =
    "Make dark reds a lot more vivid. make all colors except skin tones slightly less cool.";
// A curve and images a little outside the cube, so that the files must saturate like the
// library does.
constexpr float test_mimic[19] = {0.2f, 1.1f, 0.0f, -0.05f, 0.0f, 0.9f, 0.1f, 0.1f, 0.0f, 1.0f,
                                  0.0f, 1.0f, 1.0f, 1.0f,   0.1f, 0.9f, 1.0f, 1.0f, 0.0f};
constexpr const char* test_mimic_text = "0.2 1.1 0 -0.05 0 0.9 0.1 0.1 0 1 0 1 1 1 0.1 0.9 1 1 0";
constexpr float test_tone[6] = {0.1f, 0.2f, 0.3f, 0.0f, 0.05f, -0.05f};
constexpr const char* test_tone_text = "0.1 0.2 0.3 0 0.05 -0.05";

class LutCommand : public colorphrase::test_support::TempDirTest {
 public:
  LutCommand() : TempDirTest("lut_command_test_") {}

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  static lut_check::run_result run(std::vector<std::string> args) {
    args.insert(args.begin(), {COLORPHRASE_PROGRAM, "lut"});
    return lut_check::run_program(args);
  }
};

// Each channel of every colour in `levels`^3 (red fastest).
bytes colour_grid(const std::vector<int>& levels) {
  bytes out;
  for (int b : levels)
    for (int g : levels)
      for (int r : levels)
        out.insert(out.end(),
                   {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
  return out;
}

// The byte values among the nodes of `size` points per axis.
std::vector<int> byte_nodes(int size) {
  std::vector<int> levels;
  for (int i = 0; i < size; ++i)
    if (255 * i % (size - 1) == 0) levels.push_back(255 * i / (size - 1));
  return levels;
}

std::vector<int> every_nth_byte(int step) {
  std::vector<int> levels;
  for (int v = 0; v < 256; v += step) levels.push_back(v);
  if (levels.back() != 255) levels.push_back(255);
  return levels;
}

struct adjustment {
  const char* name;
  const char* text;
  const float* mimic;
  const float* tone;
};
const adjustment adjustments[] = {
    {"phrase", overview_text, nullptr, nullptr},
    {"mimic, tone and phrase", overview_text, test_mimic, test_tone},
};

std::vector<std::string> adjustment_arguments(const adjustment& a) {
  std::vector<std::string> args;
  if (a.text != nullptr) args.insert(args.end(), {"--phrase", a.text});
  if (a.mimic != nullptr) args.insert(args.end(), {"--mimic", test_mimic_text});
  if (a.tone != nullptr) args.insert(args.end(), {"--tone", test_tone_text});
  return args;
}

enum class applier { cube_tetrahedral, lcms_link, imagemagick_hald };

struct export_case {
  const char* format;
  int size;  // --size: points per axis, or the Hald level
  int points;
  applier how;
};

const char* describe(applier how) {
  switch (how) {
    case applier::cube_tetrahedral:
      return "cube (tetrahedral)";
    case applier::lcms_link:
      return "icc (LittleCMS)";
    case applier::imagemagick_hald:
      return "hald (ImageMagick)";
  }
  return "?";
}

// Exports with the command and applies the file to `colours`; false (with a failure) when the
// file could not be made or read.
bool export_and_apply(const LutCommand& test, const export_case& c, const adjustment& a,
                      const bytes& colours, bytes& result) {
  const std::string output =
      test.path(std::string("lut.") + (c.how == applier::imagemagick_hald ? "png"
                                       : c.how == applier::lcms_link      ? "icc"
                                                                          : "cube"));
  std::vector<std::string> args = adjustment_arguments(a);
  args.insert(args.end(), {"--format", c.format, "--size", std::to_string(c.size), output});
  const lut_check::run_result run = LutCommand::run(args);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  if (run.exit_code != 0) return false;

  switch (c.how) {
    case applier::cube_tetrahedral: {
      std::string error;
      const auto cube = lut_check::read_cube(output, &error);
      EXPECT_TRUE(cube.has_value()) << error;
      if (!cube) return false;
      EXPECT_EQ(cube->size, c.points);
      result = lut_check::apply_cube(*cube, colours);
      return true;
    }
    case applier::lcms_link:
      result = lut_check::apply_device_link(output, colours, false);
      EXPECT_EQ(result.size(), colours.size()) << "LittleCMS refused " << output;
      return result.size() == colours.size();
    case applier::imagemagick_hald: {
      const auto applied =
          lut_check::apply_hald(IMAGEMAGICK_CONVERT, output, colours, test.path(""));
      EXPECT_TRUE(applied.has_value()) << "ImageMagick failed on " << output;
      if (!applied) return false;
      result = *applied;
      return true;
    }
  }
  return false;
}

bool applier_available(applier how) {
  return how != applier::imagemagick_hald || std::string(IMAGEMAGICK_CONVERT).size() > 0;
}

// Sizes whose nodes all fall on byte values (255 is a multiple of size - 1), and one whose
// nodes mostly do not.
const export_case node_cases[] = {
    {"cube", 18, 18, applier::cube_tetrahedral},
    {"cube", 52, 52, applier::cube_tetrahedral},
    {"cube", 33, 33, applier::cube_tetrahedral},  // only 0 and 255 are nodes
    {"icc", 18, 18, applier::lcms_link},
    {"icc", 52, 52, applier::lcms_link},
    {"hald", 4, 16, applier::imagemagick_hald},
    {"hald", 8, 64, applier::imagemagick_hald},  // nodes 0, 85, 170, 255 fall on bytes
};

TEST_F(LutCommand, NodesOnByteValuesAgreeWithTheLibraryWithinOneLevel) {
  for (const export_case& c : node_cases) {
    if (!applier_available(c.how)) continue;
    const bytes colours = colour_grid(byte_nodes(c.points));
    for (const adjustment& a : adjustments) {
      SCOPED_TRACE(std::string(describe(c.how)) + " size " + std::to_string(c.size) + ", " +
                   a.name);
      bytes applied;
      if (!export_and_apply(*this, c, a, colours, applied)) continue;
      const bytes expected = lut_check::reference_pass(colours, a.mimic, a.tone, a.text);
      for (size_t i = 0; i < colours.size(); ++i) {
        const int difference = std::abs(int{expected[i]} - int{applied[i]});
        ASSERT_LE(difference, 1) << "colour (" << int{colours[i / 3 * 3]} << ", "
                                 << int{colours[i / 3 * 3 + 1]} << ", "
                                 << int{colours[i / 3 * 3 + 2]} << ") channel " << i % 3
                                 << ": library " << int{expected[i]} << ", file "
                                 << int{applied[i]};
      }
    }
  }
}

// Between the nodes the files interpolate, so a dense sample differs by more than one level
// where the adjustment bends sharply. The ceilings sit a little above what the default sizes
// give (cube and icc at 33 points: p99 2 to 3, mean 0.12 to 0.28; hald at level 8: p99 1, mean
// 0.04 to 0.13); a swapped axis or a misread file gives a mean of several levels.
TEST_F(LutCommand, DenseSampleStaysCloseToTheLibrary) {
  const export_case cases[] = {
      {"cube", 33, 33, applier::cube_tetrahedral},
      {"icc", 33, 33, applier::lcms_link},
      {"hald", 8, 64, applier::imagemagick_hald},
  };
  const bytes colours = colour_grid(every_nth_byte(5));
  for (const export_case& c : cases) {
    if (!applier_available(c.how)) continue;
    for (const adjustment& a : adjustments) {
      SCOPED_TRACE(std::string(describe(c.how)) + ", " + a.name);
      bytes applied;
      if (!export_and_apply(*this, c, a, colours, applied)) continue;
      const lut_check::error_summary s =
          lut_check::compare(lut_check::reference_pass(colours, a.mimic, a.tone, a.text), applied);
      EXPECT_LE(s.p99, 4) << "max " << s.max << ", mean " << s.mean;
      EXPECT_LE(s.mean, 0.4) << "max " << s.max << ", p99 " << s.p99;
    }
  }
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> directory_entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Every refusal exits with the code apply uses, names the problem and leaves the directory as
// it was: an existing output untouched, no temporary file behind.
TEST_F(LutCommand, RefusalsLeaveTheOutputAlone) {
  struct Case {
    std::vector<std::string> args;  // OUT stands for the existing output file
    int exit_code;
    const char* message;
  } cases[] = {
      {{"--phrase", overview_text, "OUT"}, 1, "--format"},
      {{"--phrase", overview_text, "--format", "tiff", "OUT"}, 1, "tiff"},
      {{"--phrase", overview_text, "--format", "cube"}, 1, "output"},
      {{"--format", "cube", "OUT"}, 1, "nothing to bake"},
      {{"--phrase", overview_text, "--format", "cube", "--size", "1", "OUT"}, 1, "2 to 256"},
      {{"--phrase", overview_text, "--format", "cube", "--size", "257", "OUT"}, 1, "2 to 256"},
      {{"--phrase", overview_text, "--format", "icc", "--size", "256", "OUT"}, 1, "2 to 255"},
      {{"--phrase", overview_text, "--format", "hald", "--size", "17", "OUT"}, 1, "2 to 16"},
      {{"--phrase", overview_text, "--format", "hald", "--size", "1", "OUT"}, 1, "2 to 16"},
      {{"--phrase", overview_text, "--format", "cube", "--size", "x", "OUT"}, 1, "size"},
      {{"--phrase-file", "/nonexistent/phrase.txt", "--format", "cube", "OUT"},
       1,
       "/nonexistent/phrase.txt"},
      {{"--phrase", "a", "--phrase-file", "b", "--format", "cube", "OUT"}, 1, "--phrase"},
      {{"--mimic", "0.1,0.2,0.3", "--format", "cube", "OUT"}, 1, "--mimic"},
      {{"--tone", "0 0 0 0 0 x", "--format", "cube", "OUT"}, 1, "--tone"},
      {{"--phrase", "Make reds foo.", "--strict", "--format", "icc", "OUT"}, 1, "--strict"},
      {{"--phrase", overview_text, "--format", "icc-output", "OUT"}, 1, "needs --base"},
      {{"--phrase", overview_text, "--format", "icc", "--base", "OUT", "OUT"},
       1,
       "--format icc-output only"},
      {{"--phrase", overview_text, "--format", "icc-output", "--base", "/nonexistent/p.icc", "OUT"},
       1,
       "/nonexistent/p.icc"},
      {{"--phrase", overview_text, "--format", "icc-output", "--base", "OUT", "OUT"},
       1,
       "not an ICC profile"},
      {{"--phrase", overview_text, "--format", "icc-input", "--size", "256", "OUT"}, 1, "2 to 255"},
      // Checked before the base is read: the base here is no profile at all.
      {{"--phrase", overview_text, "--format", "icc-output", "--for", "truncating", "--base", "OUT",
        "OUT"},
       1,
       "--for truncating is not for --format icc-output"},
      {{"--phrase", overview_text, "--format", "cube", "/nonexistent/dir/out.cube"},
       3,
       "/nonexistent/dir"},
      {{"--phrase", overview_text, "--format", "cube", "DIR"}, 3, "is a directory"},
  };
  const std::string existing = path("existing.cube");
  for (const Case& c : cases) {
    std::string shown;
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
      args.push_back(a == "OUT" ? existing : a == "DIR" ? dir_.string() : a);
      shown += " " + a;
    }
    SCOPED_TRACE("lut" + shown);
    { std::ofstream(existing) << "old contents\n"; }
    const lut_check::run_result result = run(args);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(read_text(existing), "old contents\n");
    EXPECT_EQ(directory_entries(dir_), std::vector<std::string>{"existing.cube"});
  }
}

TEST_F(LutCommand, ReplacesAnExistingFileAndKeepsItsPermissions) {
  const std::string output = path("lut.cube");
  { std::ofstream(output) << "old contents\n"; }
  ASSERT_EQ(chmod(output.c_str(), 0640), 0);
  const lut_check::run_result result =
      run({"--phrase", overview_text, "--format", "cube", "--size", "2", output});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::string error;
  const auto cube = lut_check::read_cube(output, &error);
  ASSERT_TRUE(cube.has_value()) << error;
  EXPECT_EQ(cube->size, 2);
  struct stat info {};
  ASSERT_EQ(stat(output.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(directory_entries(dir_), std::vector<std::string>{"lut.cube"});
}

// A phrase that is only partly understood still makes a file (the part read is what the
// library would apply too), with the warning apply gives.
TEST_F(LutCommand, WarnsAboutAPartlyUnderstoodPhrase) {
  const std::string output = path("lut.cube");
  const lut_check::run_result result =
      run({"--phrase", "Make reds a lot more vivid. Make blues foo.", "--format", "cube", output});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find("warning"), std::string::npos) << result.err;
  EXPECT_TRUE(fs::exists(output));

  const lut_check::run_result quiet =
      run({"--phrase", "Make reds a lot more vivid. Make blues foo.", "--quiet", "--format", "cube",
           output});
  EXPECT_EQ(quiet.exit_code, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
}

std::wstring icc_description(const std::string& path) {
  cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
  if (profile == nullptr) return L"(no profile)";
  std::wstring text = L"(no description)";
  if (auto* mlu = static_cast<cmsMLU*>(cmsReadTag(profile, cmsSigProfileDescriptionTag))) {
    const cmsUInt32Number length = cmsMLUgetWide(mlu, "en", "US", nullptr, 0);
    text.assign(length / sizeof(wchar_t), L'\0');
    cmsMLUgetWide(mlu, "en", "US", text.data(), length);
    while (!text.empty() && text.back() == L'\0') text.pop_back();
  }
  cmsCloseProfile(profile);
  return text;
}

// The phrase, from the command line or a file (its surrounding blank lines dropped), names the
// file: the Cube TITLE and the ICC description. Without one, the file says what made it.
TEST_F(LutCommand, NamesTheFileAfterThePhrase) {
  const std::string phrase_file = path("phrase.txt");
  { std::ofstream(phrase_file) << "\n" << overview_text << "\n"; }
  const std::string mimic_file = path("mimic.txt");
  { std::ofstream(mimic_file) << "# curve, then six images\n" << test_mimic_text << "\n"; }
  struct Case {
    std::vector<std::string> inputs;
    std::string title, description;
  } cases[] = {
      {{"--phrase", overview_text}, overview_text, overview_text},
      {{"--phrase-file", phrase_file}, overview_text, overview_text},
      // The Cube title is one quoted line; the ICC tag takes the text as it is.
      {{"--phrase", "Make reds \"pop\" more vivid."},
       "Make reds 'pop' more vivid.",
       "Make reds \"pop\" more vivid."},
      {{"--mimic", mimic_file, "--tone", test_tone_text},
       "colorphrase: mimic block and tone settings",
       "colorphrase: mimic block and tone settings"},
      {{"--tone", test_tone_text}, "colorphrase: tone settings", "colorphrase: tone settings"},
      {{"--phrase", ""}, "colorphrase: empty phrase", "colorphrase: empty phrase"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inputs[0] + " " + c.inputs[1]);
    std::vector<std::string> cube_args = c.inputs, icc_args = c.inputs;
    cube_args.insert(cube_args.end(), {"--format", "cube", "--size", "2", path("t.cube")});
    icc_args.insert(icc_args.end(), {"--format", "icc", "--size", "2", path("t.icc")});
    ASSERT_EQ(run(cube_args).exit_code, 0);
    ASSERT_EQ(run(icc_args).exit_code, 0);
    std::string error;
    const auto cube = lut_check::read_cube(path("t.cube"), &error);
    ASSERT_TRUE(cube.has_value()) << error;
    EXPECT_EQ(cube->title, c.title);
    const std::wstring wide(c.description.begin(), c.description.end());
    EXPECT_TRUE(icc_description(path("t.icc")) == wide) << c.description;
  }
}

// Points per axis of the CLUT stage in a device link's AToB0 tag, 0 when there is none.
int icc_grid_points(const std::string& path) {
  cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
  if (profile == nullptr) return 0;
  int points = 0;
  if (auto* pipeline = static_cast<cmsPipeline*>(cmsReadTag(profile, cmsSigAToB0Tag))) {
    for (cmsStage* stage = cmsPipelineGetPtrToFirstStage(pipeline); stage != nullptr;
         stage = cmsStageNext(stage)) {
      if (cmsStageType(stage) != cmsSigCLutElemType) continue;
      const auto* clut = static_cast<const _cmsStageCLutData*>(cmsStageData(stage));
      points = static_cast<int>(clut->Params->nSamples[0]);
    }
  }
  cmsCloseProfile(profile);
  return points;
}

// Width and height from a PNG's header chunk.
std::pair<uint32_t, uint32_t> png_dimensions(const std::string& path) {
  const std::string data = read_text(path);
  if (data.size() < 24 || data.compare(12, 4, "IHDR") != 0) return {0, 0};
  auto be32 = [&](size_t at) {
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(data[at + k]);
    return v;
  };
  return {be32(16), be32(20)};
}

TEST_F(LutCommand, SizesDefaultPerFormatAndHaldTakesALevel) {
  struct Case {
    std::vector<std::string> size_args;
    const char* format;
    int points;  // per axis
  } cases[] = {
      {{}, "cube", 33},
      {{"--size", "2"}, "cube", 2},
      {{"--size", "65"}, "cube", 65},
      {{}, "icc", 33},
      {{"--size", "5"}, "icc", 5},
      {{}, "hald", 64},  // level 8
      {{"--size", "2"}, "hald", 4},
      {{"--size", "4"}, "hald", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + (c.size_args.empty() ? "" : " --size " + c.size_args[1]));
    const std::string output = path(std::string("lut.") + c.format);
    std::vector<std::string> args = {"--tone", test_tone_text, "--format", c.format};
    args.insert(args.end(), c.size_args.begin(), c.size_args.end());
    args.push_back(output);
    const lut_check::run_result result = run(args);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    if (std::string(c.format) == "cube") {
      std::string error;
      const auto cube = lut_check::read_cube(output, &error);
      ASSERT_TRUE(cube.has_value()) << error;
      EXPECT_EQ(cube->size, c.points);
    } else if (std::string(c.format) == "icc") {
      EXPECT_EQ(icc_grid_points(output), c.points);
    } else {
      // L^2 points per axis in an L^3 square: side = points^(3/2).
      const auto side = static_cast<uint32_t>(std::lround(std::pow(c.points, 1.5)));
      EXPECT_EQ(png_dimensions(output), std::make_pair(side, side));
    }
  }
}

// "-" writes the file to standard output, byte for byte what the named file gets; warnings stay
// on standard error.
TEST_F(LutCommand, DashWritesTheFileToStandardOutput) {
  for (const char* format : {"cube", "hald", "icc"}) {
    SCOPED_TRACE(format);
    const std::vector<std::string> common = {
        "--phrase", "Make reds a lot more vivid. Make blues foo.", "--format", format,
        "--size",   std::string(format) == "hald" ? "2" : "5"};
    std::vector<std::string> to_file = common, to_stdout = common;
    to_file.push_back(path("lut.out"));
    to_stdout.push_back("-");
    ASSERT_EQ(run(to_file).exit_code, 0);
    const lut_check::run_result streamed = run(to_stdout);
    EXPECT_EQ(streamed.exit_code, 0) << streamed.err;
    EXPECT_NE(streamed.err.find("warning"), std::string::npos) << streamed.err;
    std::string file = read_text(path("lut.out")), out = streamed.out;
    if (std::string(format) == "icc" && file.size() >= 100 && out.size() >= 100) {
      // The header's creation time (bytes 24 to 35) and the profile ID (84 to 99) made from it
      // differ when the two runs fall in different seconds.
      for (std::string* bytes : {&file, &out}) {
        bytes->replace(24, 12, 12, '\0');
        bytes->replace(84, 16, 16, '\0');
      }
    }
    EXPECT_TRUE(out == file) << out.size() << " bytes on standard output";
  }
}

// The commands docs/lut.md gives for FFmpeg: 8-bit video with the file made --for truncating,
// and 16-bit pictures in and out with the ordinary file. Both come as close as a rounding
// interpolator (at 65 points: mean 0.04 levels); FFmpeg's 8-bit path with the ordinary file is
// about one level low on a third of the values.
TEST_F(LutCommand, FfmpegCommandsOfTheDocsRoundLikeTheLibrary) {
  if (std::string(FFMPEG_PROGRAM).empty()) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string lut3d = "lut3d=file=" + path("lut.cube") + ":interp=tetrahedral";
  struct Case {
    const char* for_applier;
    std::vector<std::string> output_options;
    bool wide_input;
  } cases[] = {
      {"truncating", {}, false},
      {"rounding", {"-pix_fmt", "rgb48be"}, true},
  };
  const bytes colours = colour_grid(every_nth_byte(5));
  const bytes expected = lut_check::reference_pass(colours, nullptr, nullptr, overview_text);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("--for ") + c.for_applier);
    ASSERT_EQ(run({"--phrase", overview_text, "--format", "cube", "--size", "65", "--for",
                   c.for_applier, path("lut.cube")})
                  .exit_code,
              0);
    std::vector<std::string> command = {FFMPEG_PROGRAM, "-v",   "error", "-y",
                                        "-i",           "{in}", "-vf",   lut3d};
    command.insert(command.end(), c.output_options.begin(), c.output_options.end());
    command.push_back("{out}");
    const auto applied =
        lut_check::apply_with_program(command, colours, path(""), "png", "png", c.wide_input);
    ASSERT_TRUE(applied.has_value()) << "ffmpeg failed";
    const lut_check::error_summary s = lut_check::compare(expected, *applied);
    EXPECT_LE(s.p99, 1) << "max " << s.max << ", mean " << s.mean;
    EXPECT_LE(s.mean, 0.1) << "max " << s.max << ", p99 " << s.p99;
  }
}

// The files under examples/ that the README's commands use: all three load, and the preset is
// understood to the end.
TEST_F(LutCommand, ExampleFilesLoad) {
  const std::string examples = EXAMPLES_DIR;
  const lut_check::run_result result =
      run({"--mimic", examples + "/mimic.txt", "--tone", examples + "/tone.txt", "--phrase-file",
           examples + "/preset.txt", "--strict", "--format", "cube", "--size", "2", "-"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("TITLE \"Make skin tones"), std::string::npos) << result.out;
}

}  // namespace
