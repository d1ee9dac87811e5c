// SPDX-License-Identifier: Apache-2.0
// Presets in the CUPS filter, run as CUPS runs it: the job's colorphrase-preset and the PPD's
// ColorphrasePreset choices, read from the presets folder the scheduler's environment names;
// what a job's own option replaces, and how the log says so (a WARNING when the job named both,
// an INFO line when the one replaced is the queue's default).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "raster_io.h"

namespace {

// Runs the filter once per table row on a small generated raster page and checks both the pages it
// writes and the messages it logs. The fixture first writes the input raster and a modified copy
// of the example PPD to a temporary directory. Each row then supplies an options string, says
// whether the PPD is named in the environment, and gives the settings that should win. The
// expected pixels are computed from the same input page with those settings, so a wrong choice of
// settings shows up as a pixel difference and a wrong explanation as a log mismatch.
const std::string kPresets = COLORPHRASE_EXAMPLE_PRESETS;
// These three sentences are what the first case's log line counts as "3 rules". The phrase, tone
// and mimic values here must stay equal to what the SoftPress preset supplies, or the rows that
// use it fail.
const char* const kSoftPhrase =
    "Make skin tones slightly more warm. Make sky blues more vivid. Make dark colors slightly "
    "more light.";
const float kSoftTone[6] = {0.05f, 0.2f, 0, 0, 0, 0.05f};
const float kSoftMimic[19] = {0.1f,  0.90f, 0.10f, 0.10f, 0.10f, 0.80f, 0.20f, 0.10f, 0.15f, 0.85f,
                              0.10f, 0.85f, 0.90f, 0.85f, 0.15f, 0.80f, 0.95f, 0.90f, 0.15f};
// Matches the colorphrase-tone=0,0.5,0,0,0,0 option in the table. SoftPress has 0.05 in the first
// and last places, and the zeros here show that a job's tone replaces the preset's six values as a
// whole instead of merging with them.
const float kOwnTone[6] = {0, 0.5f, 0, 0, 0, 0};
const char* const kWarmSkin = "Make skin tones a little more warm.";

using raster_io::count_lines_starting;

class CupsPresets : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = raster_io::make_page(raster_io::make_header(61, 17, CUPS_CSPACE_RGB, 3, 8), 5);
    ASSERT_TRUE(raster_io::write_stream(dir_ / "in.ras", CUPS_RASTER_WRITE_COMPRESSED, {page_}));
    // The example PPD, with WarmSkin as the queue's default, and a choice whose settings come
    // from the presets file of its name.
    std::ifstream in(COLORPHRASE_EXAMPLE_PPD);
    std::ofstream out(dir_ / "queue.ppd");
    for (std::string line; std::getline(in, line);) {
      // The comparison needs the whole line to match. If the example PPD words its default
      // differently, the copy keeps that default and the rows expecting WarmSkin fail.
      if (line == "*DefaultColorphrasePreset: None") line = "*DefaultColorphrasePreset: WarmSkin";
      out << line << "\n";
      // rfind with position 0 can match only at the start of the line, so this is a prefix test.
      // The new choice goes right after WarmGrays, and its empty value leaves the settings to the
      // presets file.
      if (line.rfind("*ColorphrasePreset WarmGrays/", 0) == 0)
        out << "*ColorphrasePreset SoftPress/Soft press proof: \"\"\n";
    }
  }

  raster_io::run_result run(const std::string& options, bool with_ppd) {
    std::vector<std::string> argv = {"/usr/bin/env", "COLORPHRASE_PRESET_DIR=" + kPresets};
    if (with_ppd) argv.push_back("PPD=" + dir_ / "queue.ppd");
    // CUPS passes a filter the job id, user, title, copies, options and file in this order. The
    // options stay one argument even when they hold several settings or a quoted phrase with
    // spaces.
    argv.insert(argv.end(),
                {COLORPHRASE_CUPS_FILTER, "7", "tester", "job", "1", options, dir_ / "in.ras"});
    return raster_io::run(argv, "", dir_ / "out.ras", dir_ / "err.txt");
  }

  raster_io::temp_dir dir_;
  raster_io::page page_;
};

TEST_F(CupsPresets, SettingsAndMessagesByPrecedence) {
  struct preset_case {
    const char* name;
    std::string options;
    bool with_ppd;
    // A null mimic, tone or text means that no such setting should apply. When all three are null,
    // the page must come out unchanged.
    const float* mimic;
    const float* tone;
    const char* text;
    std::vector<std::string> lines;      // each must appear once
    std::vector<std::string> forbidden;  // prefixes that must not appear
  };
  // Rows with a null mimic and tone but a text expect only the phrase to act. In the second row
  // just the tone is replaced, while the preset's mimic and phrase still apply.
  const preset_case cases[] = {
      {"job's preset",
       "colorphrase-preset=SoftPress",
       false,
       kSoftMimic,
       kSoftTone,
       kSoftPhrase,
       {"INFO: colorphrase-cups: phrase: 3 rules; all understood"},
       {"WARNING:", "ERROR:"}},
      {"job's preset and its own tone",
       "colorphrase-preset=SoftPress colorphrase-tone=0,0.5,0,0,0,0",
       false,
       kSoftMimic,
       kOwnTone,
       kSoftPhrase,
       {"WARNING: colorphrase-cups: the tone settings of preset \"SoftPress\" are ignored: the "
        "job's colorphrase-tone is used"},
       {"ERROR:"}},
      {"queue's default preset", "", true, nullptr, nullptr, kWarmSkin, {}, {"WARNING:", "ERROR:"}},
      {"queue's default replaced by the job's phrase",
       "colorphrase-text=\"Make blues less dark.\"",
       true,
       nullptr,
       nullptr,
       "Make blues less dark.",
       {"INFO: colorphrase-cups: the phrase of the queue's default preset \"WarmSkin\" is "
        "replaced by the job's colorphrase-text"},
       {"WARNING:", "ERROR:"}},
      {"queue's default replaced by the job's preset",
       "colorphrase-preset=SoftPress",
       true,
       kSoftMimic,
       kSoftTone,
       kSoftPhrase,
       {"INFO: colorphrase-cups: the phrase of the queue's default preset \"WarmSkin\" is "
        "replaced by the job's preset \"SoftPress\""},
       {"WARNING:", "ERROR:"}},
      {"print dialog's choice read from the presets file",
       "ColorphrasePreset=SoftPress",
       true,
       kSoftMimic,
       kSoftTone,
       kSoftPhrase,
       {},
       {"WARNING:", "ERROR:"}},
      {"print dialog's choice and the job's own phrase",
       "ColorphrasePreset=VividReds colorphrase-text=\"Make blues less dark.\"",
       true,
       nullptr,
       nullptr,
       "Make blues less dark.",
       {"WARNING: colorphrase-cups: the phrase of preset \"VividReds\" is ignored: the job's "
        "colorphrase-text is used"},
       {"ERROR:"}},
      {"no such preset",
       "colorphrase-preset=Nowhere",
       false,
       nullptr,
       nullptr,
       nullptr,
       {"ERROR: colorphrase-cups: colorphrase-preset: no preset named Nowhere in " + kPresets},
       {"INFO:"}},
      {"a path is not a preset name",
       "colorphrase-preset=../presets/WarmSkin",
       false,
       nullptr,
       nullptr,
       nullptr,
       {"ERROR: colorphrase-cups: colorphrase-preset: \"../presets/WarmSkin\" is not a preset "
        "name (letters, digits, '-' and '_'); the pages pass through unchanged"},
       {"INFO:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = run(c.options, c.with_ppd);
    // Success is required even in the rows that expect an ERROR line, since a bad preset name must
    // not stop the job. A failure here ends the whole test, so later rows do not run, while the
    // EXPECT checks below let the loop go on.
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const auto out = raster_io::read_stream(dir_ / "out.ras");
    ASSERT_EQ(out.pages.size(), 1u) << result.err;
    const bool any = c.mimic || c.tone || c.text;
    const auto expected =
        any ? raster_io::expected_rgb(page_, c.mimic, c.tone, c.text) : page_.data;
    // Comparing inside EXPECT_TRUE keeps a failure from dumping both pixel buffers; the message
    // gives the first difference instead.
    EXPECT_TRUE(out.pages[0].data == expected)
        << raster_io::first_difference(expected, out.pages[0].data) << "\n"
        << result.err;
    for (const auto& line : c.lines)
      EXPECT_EQ(count_lines_starting(result.err, line), 1u) << line << "\n" << result.err;
    for (const auto& prefix : c.forbidden)
      EXPECT_EQ(count_lines_starting(result.err, prefix), 0u) << prefix << "\n" << result.err;
  }
}

}  // namespace
