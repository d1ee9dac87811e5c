// SPDX-License-Identifier: Apache-2.0
// The phrase assistant through the colorphrase program, as a user runs it: explain shows the
// rewrite, apply and lut show it beside the problem and use it only when given --rewrite.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using colorphrase::test_support::read_whole_file;
using colorphrase::test_support::run_result;

// Without its title line, which names the phrase as given.
std::string cube_values(const fs::path& path) {
  std::istringstream lines(read_whole_file(path));
  std::string out;
  // Each kept line gets its newline back, so two files compare equal exactly when their remaining
  // lines do. A file that cannot be read gives an empty string, which is why the lut test asserts
  // each exit code first.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("TITLE", 0) != 0) out += line + "\n";
  return out;
}

// The samples of a binary PPM the program wrote, without the header (which carries a time).
std::string ppm_samples(const fs::path& path) {
  const std::string data = read_whole_file(path);
  // The scan passes four header fields: the magic, width, height and largest value. For "P6\n16
  // 16\n255\n" it stops after them at offsets 2, 5, 8 and 12, so the samples start at 13.
  size_t at = 0;
  for (int fields = 0; fields < 4 && at < data.size();) {
    if (data[at] == '#') {
      // This leaves the scan on the newline that ends the comment, which the whitespace branch
      // then skips, so a comment never counts as a field.
      at = data.find('\n', at);
      if (at == std::string::npos) return {};
    } else if (std::isspace(static_cast<unsigned char>(data[at]))) {
      ++at;
    } else {
      while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at]))) ++at;
      ++fields;
    }
  }
  // Exactly one whitespace byte is skipped after the last field. Skipping a run of them would eat
  // leading samples whose values happen to be whitespace codes.
  return data.substr(at + 1);
}

// A pair: the rewrite of the first must be the second, character for character. The tests also
// spell the rewrite out in their expected output, so change them together.
constexpr const char* natural = "Make the reds warmer.";
constexpr const char* canonical = "Make reds more warm.";

class assistant_cli_test : public colorphrase::test_support::TempDirTest {
 protected:
  assistant_cli_test() : TempDirTest("colorphrase-assistant-") {}

  void SetUp() override {
    // The base creates the directory that path() builds on, so it must run before the picture is
    // written.
    TempDirTest::SetUp();
    // Every kind of colour, reds among them, as a small binary PPM.
    std::string image = "P6\n16 16\n255\n";
    for (int i = 0; i < 16 * 16; ++i) {
      // All three multipliers are odd, so over 256 pixels each channel takes every byte value
      // once. Pixel 6, for example, is 222, 66, 30, a red that the phrases can act on.
      image += static_cast<char>((i * 37) & 0xff);
      image += static_cast<char>((i * 11) & 0xff);
      image += static_cast<char>((i * 5) & 0xff);
    }
    // The temporary stream closes at the end of this statement, so the whole picture is on disk
    // before a program run reads it.
    std::ofstream(path("in.ppm"), std::ios::binary) << image;
  }

  fs::path path(const std::string& name) const { return dir_ / name; }

  run_result run(const std::vector<std::string>& args) const {
    // Captured output passes through fixed file names in the test's directory, so runs within one
    // test must follow one another.
    return colorphrase::test_support::run_program(COLORPHRASE_PROGRAM, args, dir_);
  }
};

TEST_F(assistant_cli_test, explain_shows_the_rewrite_and_its_changes) {
  // The exit code is 1 even though a rewrite exists, because it judges the phrase as given. The
  // joined clauses come back as two sentences, each with its own "Make".
  const run_result r = run({"explain", "Make the reds warmer and blues less dark."});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("rewrite: Make reds more warm. Make blues less dark.\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  \"the\" left out (articles are not used)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  \"warmer\" -> \"more warm\""), std::string::npos) << r.out;

  const run_result none = run({"explain", "Make the blacks deeper."});
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.out.find("no rewrite: \"deeper\" could mean"), std::string::npos) << none.out;

  const run_result understood = run({"explain", canonical});
  EXPECT_EQ(understood.code, 0);
  // Searching for the bare word also rules out a "no rewrite:" line.
  EXPECT_EQ(understood.out.find("rewrite"), std::string::npos) << understood.out;
}

TEST_F(assistant_cli_test, explain_json_gives_the_rewrite_or_null) {
  const run_result r = run({"explain", "--json", natural});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("\"rewrite\": \"Make reds more warm.\",\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("{\"from\": \"warmer\", \"to\": \"more warm\", \"reason\": "),
            std::string::npos)
      << r.out;

  // Two different reasons for null: the first phrase needs no rewrite, the second has none to
  // offer.
  for (const char* text : {canonical, "Make the blacks deeper."}) {
    const run_result none = run({"explain", "--json", text});
    EXPECT_NE(none.out.find("\"rewrite\": null,\n  \"rewrite_changes\": [],"), std::string::npos)
        << none.out;
  }
}

TEST_F(assistant_cli_test, apply_uses_the_rewrite_only_when_asked) {
  const run_result as_written =
      run({"apply", path("in.ppm"), path("as-written.ppm"), "--phrase", natural});
  ASSERT_EQ(as_written.code, 0) << as_written.err;
  EXPECT_NE(as_written.err.find("rewrite: Make reds more warm."), std::string::npos)
      << as_written.err;
  EXPECT_NE(as_written.err.find("--rewrite uses the rewrite"), std::string::npos);

  const run_result rewritten =
      run({"apply", path("in.ppm"), path("rewritten.ppm"), "--phrase", natural, "--rewrite"});
  ASSERT_EQ(rewritten.code, 0) << rewritten.err;
  EXPECT_NE(rewritten.err.find("the rewrite is used"), std::string::npos) << rewritten.err;
  ASSERT_EQ(run({"apply", path("in.ppm"), path("canonical.ppm"), "--phrase", canonical}).code, 0);

  const std::string wanted = ppm_samples(path("canonical.ppm"));
  // 768 samples; this also keeps the comparisons below from passing on empty strings.
  ASSERT_EQ(wanted.size(), 16u * 16 * 3);
  // Compared inside EXPECT_TRUE so that a failure does not print the binary samples.
  EXPECT_TRUE(ppm_samples(path("rewritten.ppm")) == wanted);
  // If the phrase as written gave the same samples, the equality above would not show that the
  // rewrite was used.
  EXPECT_FALSE(ppm_samples(path("as-written.ppm")) == wanted);
}

TEST_F(assistant_cli_test, strict_refuses_the_phrase_unless_the_rewrite_is_used) {
  const run_result refused =
      run({"apply", path("in.ppm"), path("out.ppm"), "--phrase", natural, "--strict"});
  EXPECT_EQ(refused.code, 1);
  // A refusal must leave no output file behind, not just report failure.
  EXPECT_FALSE(fs::exists(path("out.ppm")));
  EXPECT_NE(refused.err.find("rewrite: Make reds more warm."), std::string::npos) << refused.err;

  EXPECT_EQ(
      run({"apply", path("in.ppm"), path("out.ppm"), "--phrase", natural, "--strict", "--rewrite"})
          .code,
      0);
  // No rewrite to use: the phrase is still refused.
  const run_result none = run({"apply", path("in.ppm"), path("none.ppm"), "--phrase",
                               "Make the blacks deeper.", "--strict", "--rewrite"});
  EXPECT_EQ(none.code, 1);
  EXPECT_FALSE(fs::exists(path("none.ppm")));
  EXPECT_NE(none.err.find("no rewrite:"), std::string::npos) << none.err;
}

TEST_F(assistant_cli_test, lut_bakes_the_rewrite_only_when_asked) {
  auto lut = [&](const std::string& name, const char* phrase, bool use_rewrite) {
    std::vector<std::string> args = {"lut",    path(name), "--format", "cube",
                                     "--size", "5",        "--phrase", phrase};
    if (use_rewrite) args.push_back("--rewrite");
    return run(args);
  };
  const run_result rewritten = lut("rewritten.cube", natural, true);
  ASSERT_EQ(rewritten.code, 0) << rewritten.err;
  EXPECT_NE(rewritten.err.find("rewrite: Make reds more warm."), std::string::npos);
  ASSERT_EQ(lut("canonical.cube", canonical, false).code, 0);
  ASSERT_EQ(lut("as-written.cube", natural, false).code, 0);
  EXPECT_EQ(cube_values(path("rewritten.cube")), cube_values(path("canonical.cube")));
  // Shows that the rewrite changes the table, so the match above means something.
  EXPECT_NE(cube_values(path("as-written.cube")), cube_values(path("canonical.cube")));
}

}  // namespace
