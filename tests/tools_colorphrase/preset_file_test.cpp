// SPDX-License-Identifier: Apache-2.0
// The presets reader every front end shares: what a hand-written file may say, the message a
// wrong one gets (file and line), the shipped presets, and files written back by format_preset.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/preset_file.h"
#include "temp_dir.h"

namespace {

using namespace colorphrase::tools;
namespace fs = std::filesystem;

// Checks the presets reader in two stages: preset text parsed straight from strings, then files
// looked up in folders. The parsing tests hand over the text, the label used in messages and the
// expected name, and read the result either from the returned preset or from the error object. The
// round trip feeds the output of format_preset back to parse_preset, so writer and reader must
// agree. The folder tests write small files to a temporary folder and look them up by name, by
// path and by listing. The last test reads the example PPD line by line and compares its phrases
// with the presets of the same names.
TEST(parse_preset, reads_every_key_with_comments_continuations_and_crlf) {
  const std::string text =
      "# a comment\r\n"
      "name: Soft-Press_2\r\n"
      "description:   For the soft press  \r\n"
      "\n"
      "phrase: Make skin tones slightly more warm.\n"
      "  Make sky blues more vivid.\n"
      "   # a comment between continuations\n"
      "\tMake dark colors slightly more light.\n"
      "tone: 0.05, 0.2 0 0 0 0.05\n"
      "mimic: 0.1\n"
      "  0.9 0.1 0.1  0.1 0.8 0.2  0.1 0.15 0.85\n"
      "  0.1 0.85 0.9  0.85 0.15 0.8  0.95 0.9 0.15\n";
  preset_error error;
  const auto p = parse_preset(text, "x.preset", "Soft-Press_2", &error);
  ASSERT_TRUE(p) << error.message;
  EXPECT_EQ(p->name, "Soft-Press_2");
  EXPECT_EQ(p->description, "For the soft press");
  // Each continuation joins the value with a single blank, whatever its indent was, and the
  // comment between two of them neither ends the value nor enters it.
  EXPECT_EQ(*p->phrase,
            "Make skin tones slightly more warm. Make sky blues more vivid. Make dark colors "
            "slightly more light.");
  ASSERT_TRUE(p->tone);
  // A comma and a run of blanks separate numbers alike, so "0.05, 0.2 0" gives three items, with
  // 0.2 at index 1.
  EXPECT_EQ(p->tone->size(), 6u);
  EXPECT_FLOAT_EQ((*p->tone)[1], 0.2f);
  ASSERT_TRUE(p->mimic);
  // One number on the key's own line and nine on each of the two continuations make 19, so index
  // 18 is the last one read.
  EXPECT_EQ(p->mimic->size(), 19u);
  EXPECT_FLOAT_EQ((*p->mimic)[18], 0.15f);
}

TEST(parse_preset, refuses_a_wrong_file_naming_its_line) {
  struct bad_case {
    const char* text;
    const char* message;  // the whole message, FILE being "f.preset"
  };
  // Lines count from 1. A fault that belongs to one line carries its number, while something
  // absent from the whole file, such as the name, is reported with the file alone.
  const bad_case cases[] = {
      {"name: A\nphrase: x\nphrase: y\n", "f.preset:3: phrase is given twice (first on line 2)"},
      {"name: A\ncolour: red\n",
       "f.preset:2: unknown key \"colour\" (keys: name, description, phrase, tone, mimic)"},
      {"name: A\nMake reds more vivid.\n",
       "f.preset:2: expected \"key: value\" (keys: name, description, phrase, tone, mimic)"},
      {"  phrase: x\nname: A\n",
       "f.preset:1: the line begins with a blank, which continues the value of the line above, "
       "but no key comes before it"},
      {"name: A\ntone: 0 0 0\n",
       "f.preset:2: tone: expected 6 numbers, got 3 (it takes 6 numbers: lightness, contrast, "
       "chroma, red, green and blue curves)"},
      {"name: A\ntone: 0 0 0 0 0 nan\n",
       "f.preset:2: tone: item 6 \"nan\" is not a number (it takes 6 numbers: lightness, "
       "contrast, chroma, red, green and blue curves)"},
      {"name: A\nphrase:\n",
       "f.preset:2: phrase has no value (leave the line out to leave it out)"},
      {"phrase: Make reds more vivid.\n", "f.preset: no name line (e.g. \"name: WarmSkin\")"},
      {"name: A\ndescription: only words\n",
       "f.preset: the preset sets nothing; give it a phrase, tone or mimic line"},
      {"name: ../up\nphrase: x\n",
       "f.preset:1: the name \"../up\" is not one: 1 to 64 letters, digits, '-' and '_', "
       "beginning with a letter or digit"},
      {"name: A\nphrase: Make reds\x1b[2J more vivid.\n",
       "f.preset:2: the line holds a control character (byte 27)"},
      {"name: A\nphrase: caf\xe9\n", "f.preset:2: the line is not UTF-8 text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    preset_error error;
    EXPECT_FALSE(parse_preset(c.text, "f.preset", "", &error));
    EXPECT_EQ(error.failure, preset_failure::invalid);
    // The whole message is compared, so any change of wording in the reader has to be made here
    // too.
    EXPECT_EQ(error.message, c.message);
  }
}

TEST(parse_preset, the_name_must_be_the_file_name) {
  preset_error error;
  EXPECT_FALSE(parse_preset("name: Warm\nphrase: x\n", "d/Cool.preset", "Cool", &error));
  EXPECT_EQ(error.message,
            "d/Cool.preset:1: the name \"Warm\" differs from the file's name; a preset named Warm "
            "is kept in Warm.preset");
}

TEST(format_preset, reads_back_as_written) {
  preset p;
  p.name = "Mine";
  p.description = "two\nlines";
  // Holds a line break, a tab and a control byte. Written as they are, the break would end the
  // value and the byte would be refused on reading.
  p.phrase = "Make reds more vivid.\nMake\tblues \x01less dark.";
  // 0.1f and 1.0f / 3 have no short exact decimal form, so they come back equal only if enough
  // digits are written.
  p.tone = std::vector<float>{0.1f, -0.2f, 1e-5f, 0, 0, 1.0f / 3};
  p.mimic = std::vector<float>(19, 0.3f);
  const std::string text = format_preset(p);
  preset_error error;
  const auto back = parse_preset(text, "Mine.preset", "Mine", &error);
  ASSERT_TRUE(back) << error.message << "\n" << text;
  // The key takes one line, so the break inside the description comes back as a blank.
  EXPECT_EQ(back->description, "two lines");
  // Line breaks and control bytes are blanks to the library, so the phrase reads the same.
  EXPECT_EQ(*back->phrase, "Make reds more vivid. Make\tblues  less dark.");
  // Exact comparison on purpose: saving and loading a preset must not shift its numbers.
  EXPECT_EQ(*back->tone, *p.tone);
  EXPECT_EQ(*back->mimic, *p.mimic);
}

class preset_folder_test : public colorphrase::test_support::TempDirTest {
 protected:
  preset_folder_test() : TempDirTest("colorphrase-presets-") {}
  void write(const std::string& name, const std::string& text) {
    // Binary mode keeps the line ends as given, and the unnamed stream closes at the end of the
    // statement, so the file is complete before a test reads it.
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
};

TEST_F(preset_folder_test, finds_by_name_or_path_and_lists_the_good_ones) {
  write("Warm.preset", "name: Warm\nphrase: Make skin tones more warm.\n");
  // One number where tone takes six: the file is found but does not parse, a different failure
  // from a missing one.
  write("Broken.preset", "name: Broken\ntone: 1\n");
  write("notes.txt", "not a preset");
  preset_error error;
  const auto warm = find_preset("Warm", dir_, &error);
  ASSERT_TRUE(warm) << error.message;
  EXPECT_EQ(*warm->phrase, "Make skin tones more warm.");
  // A path is opened as given, so it is found although the folder passed along does not exist.
  EXPECT_TRUE(find_preset((dir_ / "Warm.preset").string(), "/nonexistent", &error));

  EXPECT_FALSE(find_preset("Cool", dir_, &error));
  EXPECT_EQ(error.failure, preset_failure::not_found);
  // The hint names just the presets that can be used: neither Broken nor notes.txt appears.
  EXPECT_EQ(error.message, "no preset named Cool in " + dir_.string() + " (it holds Warm)");
  EXPECT_FALSE(find_preset("Broken", dir_, &error));
  EXPECT_EQ(error.failure, preset_failure::invalid);
  EXPECT_NE(error.message.find("Broken.preset:2: tone:"), std::string::npos) << error.message;

  const preset_listing listing = list_presets(dir_);
  ASSERT_EQ(listing.presets.size(), 1u);
  EXPECT_EQ(listing.presets[0].name, "Warm");
  // One bad file does not spoil the listing. Broken goes to the errors, and notes.txt, lacking the
  // extension, to neither list.
  ASSERT_EQ(listing.errors.size(), 1u);
  EXPECT_NE(listing.errors[0].find("Broken.preset:2:"), std::string::npos);

  // A folder with a preset's name exists but cannot be read as a file, so the failure is
  // unreadable and not not_found.
  fs::create_directory(dir_ / "folder.preset");
  EXPECT_FALSE(find_preset("folder", dir_, &error));
  EXPECT_EQ(error.failure, preset_failure::unreadable) << error.message;
}

// The shipped presets are valid, and those the example PPD offers have the PPD's phrases.
TEST(shipped_presets, are_valid_and_match_the_example_ppd) {
  const preset_listing listing = list_presets(COLORPHRASE_EXAMPLE_PRESETS);
  // The streamed part runs only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(listing.errors.empty()) << listing.errors.front();
  std::ifstream ppd(COLORPHRASE_EXAMPLE_PPD);
  const std::string prefix = "*ColorphrasePresetText ";
  size_t matched = 0;
  for (std::string line; std::getline(ppd, line);) {
    // Searching backwards from position 0 can match only at the start of the line, so this skips
    // lines that do not begin with the prefix.
    if (line.rfind(prefix, 0) != 0) continue;
    // The name runs from the end of the prefix to the first colon.
    const std::string name = line.substr(prefix.size(), line.find(':') - prefix.size());
    // Takes what stands between the first and the last quote of the line.
    const std::string phrase =
        line.substr(line.find('"') + 1, line.rfind('"') - line.find('"') - 1);
    preset_error error;
    const auto p = find_preset(name, COLORPHRASE_EXAMPLE_PRESETS, &error);
    ASSERT_TRUE(p) << error.message;
    // A preset without a phrase compares as empty text and fails here, instead of reading an empty
    // optional.
    EXPECT_EQ(p->phrase.value_or(""), phrase) << name;
    ++matched;
  }
  // Without this count a PPD that does not open, or whose keyword changed, would pass with no
  // phrase compared.
  EXPECT_EQ(matched, 4u);
  EXPECT_GT(listing.presets.size(), matched);
}

}  // namespace
