// SPDX-License-Identifier: Apache-2.0
// colorphrase apply --preset: a preset gives the same bytes as its parts given as options, an
// option replaces the preset's part with a note, and a preset that is missing or wrong is an
// error that writes nothing.
#include "cli_support.h"

namespace {

using namespace colorphrase::cli_test_support;

// Applies presets to one generated picture and compares the written PNG, byte for byte, with what
// the library makes of the preset's parts. SetUp stores the picture as in.png in the test's own
// directory, and the tests run apply on it. Expected pixels come from reference(), so the phrase
// and numbers spelled out in a test have to match the preset files in the example folder: a change
// to one needs a change to the other. The last test supplies a broken preset itself and checks the
// exact message and that no output appears.
const std::string kPresets = COLORPHRASE_EXAMPLE_PRESETS;

class apply_preset_test : public cli_test {
 protected:
  // The base SetUp goes first because path() builds on the directory the base class provides. A
  // failed ASSERT here keeps the test body from running without its input.
  void SetUp() override {
    cli_test::SetUp();
    ASSERT_TRUE(save(input_, path("in.png")));
  }
  // make_pixels is deterministic, so the copy in memory can stand for the file when reference() is
  // called.
  const pixels input_ = make_pixels(61, 23, 3);
};

TEST_F(apply_preset_test, gives_the_bytes_of_its_parts) {
  const std::string phrase =
      "Make skin tones slightly more warm. Make sky blues more vivid. Make dark colors slightly "
      "more light.";
  // In order: lightness, contrast, chroma, then the red, green and blue curves. Here lightness is
  // 0.05, contrast 0.2 and the blue curve 0.05.
  const float tone[6] = {0.05f, 0.2f, 0, 0, 0, 0.05f};
  // The curve number comes first, then six RGB triples for red, green, blue, cyan, magenta and
  // yellow: 1 + 6 * 3 = 19 values. Red's image is thus 0.90, 0.10, 0.10.
  const float mimic[19] = {0.1f,  0.90f, 0.10f, 0.10f, 0.10f, 0.80f, 0.20f, 0.10f, 0.15f, 0.85f,
                           0.10f, 0.85f, 0.90f, 0.85f, 0.15f, 0.80f, 0.95f, 0.90f, 0.15f};
  const pixels expected = reference(input_, mimic, tone, phrase.c_str());
  // By name in a folder given on the command line or by the environment, and by path.
  const struct {
    std::vector<std::string> args;
    std::string prefix;
  } runs[] = {
      {{"--preset", "SoftPress", "--preset-dir", kPresets}, ""},
      {{"--preset", "SoftPress"}, "COLORPHRASE_PRESET_DIR=" + kPresets},
      {{"--preset", kPresets + "/SoftPress.preset"}, ""},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.args[1] + " " + r.prefix);
    std::vector<std::string> args = {"apply", path("in.png"), path("out.png")};
    args.insert(args.end(), r.args.begin(), r.args.end());
    const run_result result = run(args, "/dev/null", r.prefix);
    ASSERT_EQ(result.code, 0) << result.err;
    // A preset used with no overriding option prints no note, whichever way it was found.
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(same_pixels(expected, load(path("out.png"))));
  }
}

TEST_F(apply_preset_test, an_option_replaces_its_part_with_a_note) {
  const float tone[6] = {0, 0.5f, 0, 0, 0, 0};
  // Both --phrase and --tone are given, yet the expected text holds a single note, for the phrase
  // alone.
  const run_result result =
      run({"apply", path("in.png"), path("out.png"), "--preset", "WarmSkin", "--preset-dir",
           kPresets, "--phrase", "Make blues less dark.", "--tone", "0,0.5,0,0,0,0"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.err, "colorphrase: note: --phrase replaces the phrase of preset WarmSkin\n");
  EXPECT_TRUE(same_pixels(reference(input_, nullptr, tone, "Make blues less dark."),
                          load(path("out.png"))));
}

TEST_F(apply_preset_test, a_missing_or_wrong_preset_writes_nothing) {
  // The tone line is the third of the file and has two numbers, which is where ":3:" and "got 2"
  // in the expected message come from.
  write_file(path("Bad.preset"), "name: Bad\nphrase: Make reds more vivid.\ntone: 1 2\n");
  const struct {
    std::string preset;
    std::string error;
  } cases[] = {
      {"Nowhere", "colorphrase: error: --preset Nowhere: no preset named Nowhere in " +
                      dir_.string() + " (it holds none)\n"},
      {"Bad", "colorphrase: error: --preset Bad: " + path("Bad.preset").string() +
                  ":3: tone: expected 6 numbers, got 2 (it takes 6 numbers: lightness, contrast, "
                  "chroma, red, green and blue curves)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preset);
    const run_result result = run({"apply", path("in.png"), path("out.png"), "--preset", c.preset,
                                   "--preset-dir", dir_.string()});
    // The input picture is valid, so the exit code can only come from the preset.
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err, c.error);
    EXPECT_FALSE(fs::exists(path("out.png")));
  }
}

}  // namespace
