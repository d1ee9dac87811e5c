// SPDX-License-Identifier: Apache-2.0
// The pieces the tools share: number lists, phrase diagnostics and atomic file writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/number_list.h"
#include "common/phrase_diagnostics.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace colorphrase;
using namespace colorphrase::tools;

namespace {

// Checks three helpers that do not depend on each other: the number list parser, the phrase
// explanation and the atomic file writer. The first two are driven mostly by tables of input and
// expected result, with a few single cases for exact wording and offsets. The explanation is
// checked as a structure first, then through the summary, JSON and problem texts made from it. The
// file tests work in a temporary folder and follow the order open, write, commit, looking at the
// target and the number of folder entries along the way.
struct number_case {
  const char* text;
  // How many numbers the caller asks for; a list of any other length is refused.
  size_t count;
  std::vector<float> expected;  // empty: refused
};

TEST(parse_number_list, accepts_commas_and_blanks_and_refuses_the_rest) {
  // Blanks around a comma belong to that one separator, so "1, 2 ,3" has three fields, but a
  // second comma, or one at either end, leaves an empty field and the list is refused.
  const number_case cases[] = {
      {"0.1,0.2,0.3", 3, {0.1f, 0.2f, 0.3f}},
      {" 1 2\t3\n", 3, {1, 2, 3}},
      {"1, 2 ,3", 3, {1, 2, 3}},
      {"-0.5,+0.25,1e-3", 3, {-0.5f, 0.25f, 1e-3f}},
      {"7", 1, {7}},
      {"1,2", 3, {}},      // too few
      {"1,2,3,4", 3, {}},  // too many
      {"1,,2", 2, {}},     // empty field
      {",1,2", 2, {}},
      {"1,2,", 2, {}},
      {"1,2x", 2, {}},   // the whole token must be a number
      {"1,inf", 2, {}},  // finite only
      {"nan,1", 2, {}},
      {"1,1e60", 2, {}},  // out of float range
      {"1,--2", 2, {}},
      {"+", 1, {}},
      {"", 1, {}},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto parsed = parse_number_list(c.text, c.count, &error);
    if (c.expected.empty()) {
      EXPECT_FALSE(parsed) << "\"" << c.text << "\" should be refused";
      // A refusal has to come with a reason, though its wording is left open here.
      EXPECT_FALSE(error.empty()) << c.text;
    } else {
      ASSERT_TRUE(parsed) << "\"" << c.text << "\": " << error;
      EXPECT_EQ(*parsed, c.expected) << c.text;
    }
  }
}

// "x" is refused, so the parser reaches the point where it would report the reason and must cope
// with having nowhere to put it.
TEST(parse_number_list, error_may_be_null) { EXPECT_FALSE(parse_number_list("x", 1, nullptr)); }

struct sentence_case {
  const char* text;
  bool ok;
  size_t rules;
  // Its length is also the number of sentences expected.
  std::vector<std::optional<word_category>> missing;  // per sentence; nullopt: rule built
  // Byte offset where reading stopped; nullopt when the phrase was read to its end.
  std::optional<size_t> stop;
};

TEST(explain_phrase, follows_the_library_sentence_loop) {
  // In "Make the reds more vivid." the verb is taken and reading stops at "the", offset 5, leaving
  // one sentence without a class. In the last case "The" at offset 22 begins nothing, so it adds
  // no sentence, yet the phrase is not ok.
  const sentence_case cases[] = {
      {"Make dark reds a lot more vivid. make all colors except skin tones slightly less cool.",
       true,
       2,
       {std::nullopt, std::nullopt},
       std::nullopt},
      {". Make reds more vivid", true, 1, {std::nullopt}, std::nullopt},
      {"", true, 0, {}, std::nullopt},
      {"   \n", true, 0, {}, std::nullopt},
      // Reading goes on after a broken sentence: "light." starts the next turn.
      {"Make reds light.", false, 0, {category_amount, category_color_class}, std::nullopt},
      {"Make reds more", false, 0, {category_effect}, std::nullopt},
      {"Make the reds more vivid.", false, 0, {category_color_class}, 5},
      {"Make reds more vivid. The blues", false, 1, {std::nullopt}, 22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const phrase_explanation e = explain_phrase(c.text);
    EXPECT_EQ(e.ok(), c.ok);
    EXPECT_EQ(e.rule_count, c.rules);
    EXPECT_EQ(e.stop_offset, c.stop);
    // Read to the end does not mean understood: "Make reds more" is fully read and still not ok.
    EXPECT_EQ(e.fully_read, !c.stop.has_value());
    // Has to stop the test on a mismatch, since the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(e.sentences.size(), c.missing.size());
    for (size_t i = 0; i < c.missing.size(); ++i) {
      EXPECT_EQ(e.sentences[i].missing, c.missing[i]) << "sentence " << i;
      EXPECT_EQ(e.sentences[i].rule_built, !c.missing[i].has_value()) << "sentence " << i;
    }
  }
}

TEST(explain_phrase, reports_words_and_strength) {
  const phrase_explanation e = explain_phrase("Make dark reds a lot more vivid.");
  ASSERT_EQ(e.sentences.size(), 1u);
  const auto& s = e.sentences[0];
  EXPECT_EQ(s.verb, canonical_word::verb_Make);
  EXPECT_EQ(s.qualifier, canonical_word::dark);
  EXPECT_EQ(s.color_class, canonical_word::red_colors);
  EXPECT_EQ(s.amount, canonical_word::a_lot_more);
  // The words are reported in canonical form, so "vivid" comes back as vibrant.
  EXPECT_EQ(s.effect, canonical_word::vibrant);
  EXPECT_EQ(s.strength, 0.3f);  // 0.75 scaled by 0.4 for "vibrant"
  EXPECT_EQ(s.text, "Make dark reds a lot more vivid.");
  EXPECT_EQ(s.start, 0u);
  // The end is one past the full stop, which makes it the length of this 32 character phrase.
  EXPECT_EQ(s.end, 32u);
}

struct suggestion_case {
  const char* text;
  const char* replaced;     // what the suggestion stands for
  const char* replacement;  // what it offers
};

// A phrase may get several suggestions, so each case looks for its own pair among them and does
// not fix their number or order.
TEST(explain_phrase, suggests_what_the_vocabulary_understands) {
  const suggestion_case cases[] = {
      {"Make reds more grey.", "grey", "gray"},
      {"Make colours more vivid.", "colours", "colors"},
      {"Make redd more vivid.", "redd", "reds"},
      {"Make reds warmer.", "warmer", "more warm"},
      {"Make reds redder.", "redder", "more red"},   // doubled consonant
      {"Make reds more hazier.", "hazier", "hazy"},  // after an amount, the stem alone
      {"Make the reds more vivid.", "the ", ""},     // the article is left out
      {"Make reds, greens more vivid.", "reds,", "reds"},
      {"Make Reds more vivid.", "Reds", "reds"},
      {"Make very dark reds more vivid.", "very dark", "very-dark"},
      {"Make skin tone more warm.", "skin tone", "skin tones"},
      {"Make reds much more vivid.", "much more", "a lot more"},
      {"Make reds vivid.", "", "more "},  // an amount is inserted
  };
  for (const auto& c : cases) {
    const phrase_explanation e = explain_phrase(c.text);
    bool found = false;
    // Gathers everything offered, so that a failure shows what came in place of the wanted pair.
    std::string offered;
    for (const auto& s : e.suggestions) {
      offered += " [\"" + s.replaced + "\" -> \"" + s.replacement + "\": " + s.rewritten + "]";
      if (s.replaced == c.replaced && s.replacement == c.replacement) {
        found = true;
        // Every offered rewrite reads on past the place it mends, or makes more rules.
        const phrase_explanation again = explain_phrase(s.rewritten);
        // Progress in the first sense: the rewrite has no stop at all, or a later one than before.
        const bool reads_further =
            e.stop_offset && (!again.stop_offset || *again.stop_offset > *e.stop_offset);
        // A phrase that was read to its end has no stop to move, so there the rewrite must yield
        // more rules.
        EXPECT_TRUE(reads_further || again.rule_count > e.rule_count)
            << c.text << " -> " << s.rewritten;
      }
    }
    EXPECT_TRUE(found) << c.text << ": wanted \"" << c.replaced << "\" -> \"" << c.replacement
                       << "\", offered" << offered;
  }
}

TEST(explain_phrase, caret_stands_under_the_stop) {
  const phrase_explanation e = explain_phrase("Make reds more vivid.\n  Make the blues dark.");
  ASSERT_TRUE(e.stop_offset);
  ASSERT_EQ(e.caret_lines.size(), 2u);
  // Only the line holding the stop is shown, with its indent. The caret is counted within that
  // line: two blanks and "Make " put it at column 7.
  EXPECT_EQ(e.caret_lines[0], "  Make the blues dark.");
  EXPECT_EQ(e.caret_lines[1], "       ^");
}

TEST(explain_phrase, summaries) {
  EXPECT_EQ(summarize_explanation(explain_phrase("Make reds more vivid.")),
            "1 rule; all understood");
  // The second sentence starts at offset 22 and "the" stands 5 further on, hence 27.
  EXPECT_EQ(summarize_explanation(explain_phrase("Make reds more vivid. Make the reds less dark.")),
            "1 rule, 1 sentence without a rule; stopped at offset 27: \"the reds less dark.\"");
  // Two sentences, because "light." is not taken as an effect without an amount and starts a
  // sentence of its own.
  EXPECT_EQ(summarize_explanation(explain_phrase("Make reds light.")),
            "0 rules, 2 sentences without a rule");
  // The dash is three bytes but counts as one character, and the stray byte FF counts as another,
  // which makes 2.
  EXPECT_EQ(summarize_explanation(explain_phrase("Make reds \xE2\x80\x94 more vivid. \xFF")),
            "1 rule; all understood (2 characters beyond ASCII passed over as blanks)");
}

TEST(explain_phrase, json_escapes_text) {
  const std::string json = format_explanation_json(explain_phrase("Make \"reds\"\tmore\x01"));
  EXPECT_NE(json.find("\"text\": \"Make \\\"reds\\\"\\tmore\\u0001\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"ok\": false"), std::string::npos) << json;
}

TEST(explain_phrase, problems_text_is_empty_when_all_is_well) {
  EXPECT_EQ(format_problems_text(explain_phrase("Make reds more vivid.")), "");
  // The second argument is a prefix that must show up in the text when there is a problem.
  EXPECT_NE(format_problems_text(explain_phrase("Make reds more"), "warning: ").find("warning: "),
            std::string::npos);
}

class atomic_file_test : public test_support::TempDirTest {
 protected:
  atomic_file_test() : TempDirTest("colorphrase-atomic-") {}
  // Counts what lies in the folder, which reveals a temporary left behind.
  size_t entries() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
  // Gives an empty string when the file cannot be opened.
  static std::string contents(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
};

TEST_F(atomic_file_test, commit_replaces_the_target_whole) {
  const fs::path target = dir_ / "out.png";
  std::ofstream(target) << "old";
  ::chmod(target.c_str(), 0640);
  {
    // The inner block ends the object's life before the checks below, so they see the folder after
    // its destructor has run.
    atomic_file file(target);
    std::string error;
    ASSERT_TRUE(file.open(&error)) << error;
    // The temporary belongs in the target's own folder, because a rename is atomic only within one
    // file system.
    EXPECT_EQ(file.temporary().parent_path(), dir_);
    EXPECT_EQ(file.temporary().extension(), ".png");  // libvips picks the format by it
    ASSERT_TRUE(file.write("new", &error)) << error;
    // Until the commit, a reader of the target still gets the old bytes.
    EXPECT_EQ(contents(target), "old");
    ASSERT_TRUE(file.commit(&error)) << error;
  }
  EXPECT_EQ(contents(target), "new");
  EXPECT_EQ(entries(), 1u);
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions set by chmod above.
  EXPECT_EQ(info.st_mode & 0777, 0640u);  // the replaced file's permissions
}

TEST_F(atomic_file_test, without_commit_nothing_changes) {
  const fs::path target = dir_ / "out.png";
  std::ofstream(target) << "old";
  {
    atomic_file file(target);
    // The error pointer may be null here and in write.
    ASSERT_TRUE(file.open(nullptr));
    ASSERT_TRUE(file.write("partial", nullptr));
    // The target and the temporary: proof that there is something for the destructor to remove.
    EXPECT_EQ(entries(), 2u);
  }
  EXPECT_EQ(contents(target), "old");
  // Leaving the block without a commit has removed the temporary.
  EXPECT_EQ(entries(), 1u);
}

TEST_F(atomic_file_test, open_fails_in_a_missing_directory) {
  atomic_file file(dir_ / "missing" / "out.png");
  std::string error;
  // The missing folder is not created; the failure comes from open, and its message contains the
  // path.
  EXPECT_FALSE(file.open(&error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

// The folder removed while the file was written (the temporary with it): the commit says so, not
// "No such file or directory".
TEST_F(atomic_file_test, a_folder_removed_during_the_write_is_named_as_the_cause) {
  const fs::path folder = dir_ / "gone";
  fs::create_directory(folder);
  atomic_file file(folder / "out.png");
  std::string error;
  ASSERT_TRUE(file.open(&error)) << error;
  ASSERT_TRUE(file.write("new", &error)) << error;
  // Takes the temporary away too, so the commit has neither a file to move nor a folder to move it
  // to.
  fs::remove_all(folder);
  EXPECT_FALSE(file.commit(&error));
  EXPECT_EQ(error, "the folder " + folder.string() + " was removed while the file was written");
  // The failed commit must not bring the folder back.
  EXPECT_EQ(entries(), 0u);
}

}  // namespace
