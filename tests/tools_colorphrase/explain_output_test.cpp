// SPDX-License-Identifier: Apache-2.0
// What the program prints about a phrase, run as a user would: the explanation's words and
// strengths, output that a phrase's bytes cannot turn into terminal commands, and JSON that is
// valid UTF-8 whatever the phrase holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using colorphrase::test_support::run_result;

class explain_output_test : public colorphrase::test_support::TempDirTest {
 protected:
  explain_output_test() : TempDirTest("colorphrase-explain-") {}

  run_result run(const std::vector<std::string>& args) const {
    return colorphrase::test_support::run_program(COLORPHRASE_PROGRAM, args, dir_);
  }
  std::string write_phrase(const std::string& bytes) const {
    std::string file = (dir_ / "phrase.txt").string();
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  // Parses `json` strictly as UTF-8 and JSON (Python's decoder) and prints the "text" field
  // with every character outside printable ASCII as an escape; empty when it does not parse.
  std::string parsed_text(const std::string& json) const {
    const std::string file = (dir_ / "out.json").string();
    std::ofstream(file, std::ios::binary) << json;
    const run_result parsed = colorphrase::test_support::run_program(
        "python3",
        {"-c",
         "import json, sys\n"
         "d = json.loads(open(sys.argv[1], 'rb').read().decode('utf-8'))\n"
         "print(d['text'].encode('ascii', 'backslashreplace').decode())",
         file},
        dir_);
    EXPECT_EQ(parsed.code, 0) << parsed.err << json;
    return parsed.code == 0 ? parsed.out : "";
  }
};

// Every byte printable ASCII or a newline: nothing a terminal would act on.
::testing::AssertionResult printable(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c != '\n' && (c < 0x20 || c > 0x7e))
      return ::testing::AssertionFailure() << "byte " << int(c) << " at " << i << " in:\n" << text;
  }
  return ::testing::AssertionSuccess();
}

struct display_case {
  const char* phrase;
  std::vector<const char*> shown;
};

TEST_F(explain_output_test, shows_the_phrase_words_beside_the_canonical_ones) {
  const display_case cases[] = {
      {"Make reds more vivid.",
       {"class \"reds\" (red colors), amount \"more\", effect \"vivid\" (vibrant); strength "
        "0.12\n"}},
      {"make all colors except skin tones slightly less cool.",
       {"qualifier \"all colors except\" (non), class \"skin tones\" (skintone colors), amount "
        "\"slightly less\", effect \"cool\"; strength -0.09\n"}},
      // A canonical word as written shows once; no qualifier reads as "all".
      {"Make red colors more colorful.",
       {"qualifier \"all\" (default), class \"red colors\", amount \"more\", effect "
        "\"colorful\";"}},
      {"Make dark reds more saturated. Make blues", {"effect \"saturated\" (colorful)"}},
  };
  for (const auto& c : cases) {
    const run_result result = run({"explain", c.phrase});
    for (const char* shown : c.shown)
      EXPECT_NE(result.out.find(shown), std::string::npos) << shown << "\nin:\n" << result.out;
  }
}

TEST_F(explain_output_test, json_keeps_its_fields_and_adds_the_words) {
  const run_result result = run({"explain", "--json", "Make reds more vivid."});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.out.find("\"color_class\": \"red colors\", \"amount\": \"more\", \"effect\": "
                            "\"vibrant\", \"words\": {\"verb\": \"Make\", \"qualifier\": null, "
                            "\"color_class\": \"reds\", \"amount\": \"more\", \"effect\": "
                            "\"vivid\"}"),
            std::string::npos)
      << result.out;
  // Programs get the float exactly: the shortest digits that read back to it.
  EXPECT_NE(result.out.find("\"strength\": 0.120000005"), std::string::npos) << result.out;
  EXPECT_EQ(parsed_text(result.out), "Make reds more vivid.\n");
}

TEST_F(explain_output_test, json_is_valid_utf8_whatever_the_phrase_holds) {
  struct json_case {
    const char* bytes;
    const char* text;  // the "text" field read back, non-ASCII escaped
  };
  const json_case cases[] = {
      {"Make reds\xe0\x80\xae more", "Make reds\\xe0\\x80\\xae more"},   // overlong '.'
      {"Make \xc0\xaf reds", "Make \\xc0\\xaf reds"},                    // overlong '/'
      {"Make \xed\xa0\x80 reds", "Make \\xed\\xa0\\x80 reds"},           // a surrogate
      {"Make \xf4\x90\x80\x80 reds", "Make \\xf4\\x90\\x80\\x80 reds"},  // above U+10FFFF
      {"Make reds \xe2\x82", "Make reds \\xe2\\x82"},                    // cut short
      {"Make \xff\xfe reds", "Make \\xff\\xfe reds"},
      {"Make caf\xc3\xa9 \xe2\x98\x95 \x1b[2J", "Make caf\\xe9 \\u2615 \x1b[2J"},  // valid kept
  };
  for (const auto& c : cases) {
    const run_result result = run({"explain", "--json", "--phrase-file", write_phrase(c.bytes)});
    EXPECT_EQ(parsed_text(result.out), std::string(c.text) + "\n") << c.bytes;
  }
  EXPECT_EQ(run({"vocabulary", "--json"}).code, 0);
}

// A phrase given on the command line or in a file, holding a window title, a clear-screen, a
// carriage return, a lone 8-bit CSI and an encoded one.
const std::string hostile =
    "Make \x1b]0;owned\x07 reds\r more \x9b"
    "2J \xc2\x9b"
    "2J vivid.";

TEST_F(explain_output_test, echoed_phrase_text_cannot_drive_the_terminal) {
  const std::string file = write_phrase(hostile);
  const std::string out_file = (dir_ / "out.cube").string();
  // A settings file whose third number is a window title: its error quotes that item.
  const std::string numbers = (dir_ / "numbers.txt").string();
  std::ofstream(numbers, std::ios::binary) << "0 0 \x1b]0;owned\x07 0 0 0\n";
  const std::vector<std::vector<std::string>> commands = {
      {"apply", "--tone", numbers, "in.png", "out.png"},
      {"apply", "--mimic", numbers, "in.png", "out.png"},
      {"explain", hostile},
      {"explain", "--phrase-file", file},
      {"apply", "--strict", "--phrase-file", file, "in.png", "out.png"},
      {"apply", "--phrase", hostile, (dir_ / "missing.png").string(), "out.png"},
      {"lut", "--format", "cube", "--phrase-file", file, out_file},
  };
  for (const auto& args : commands) {
    const run_result result = run(args);
    const std::string shown = result.out + result.err;
    EXPECT_TRUE(printable(shown)) << args[0];
    EXPECT_NE(shown.find("\\x1b]0;owned\\x07"), std::string::npos) << shown;
  }
}

TEST_F(explain_output_test, caret_counts_the_characters_shown) {
  const run_result result = run({"explain", "Make \x1b[2J reds more vivid."});
  EXPECT_EQ(result.code, 1);
  // ESC is a blank to the library, so reading stops at "[2J", shown after "\x1b".
  const std::string line = "  Make \\x1b[2J reds more vivid.\n";
  const size_t at = result.out.find(line);
  ASSERT_NE(at, std::string::npos) << result.out;
  const std::string caret = result.out.substr(at + line.size(), line.find('[') + 2);
  EXPECT_EQ(caret, std::string(line.find('['), ' ') + "^\n") << result.out;
}

}  // namespace
