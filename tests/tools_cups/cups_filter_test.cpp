// SPDX-License-Identifier: Apache-2.0
// colorphrase-cups run as a process on raster streams written with libcups: the RGB pages must
// come back as the library's own entry point makes them, everything else exactly as it went in.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "raster_io.h"

namespace {

using raster_io::page;

const char* const kFilter = COLORPHRASE_CUPS_FILTER;

// Both sentences are understood, which is why the tests look for "phrase: 2 rules; all
// understood". A change to the wording or the number of sentences has to be carried over to those
// messages.
const char* const kPhrase = "Make skin tones a little more warm. Make dark reds a lot more vivid.";
// The filter receives kToneText on its command line while the expected pixels are computed from
// this array, and the two results are compared byte for byte. The six numbers must therefore stay
// equal in both forms.
const float kTone[6] = {0.2f, 0.3f, 0.1f, -0.2f, 0.1f, 0.0f};
const char* const kToneText = "0.2,0.3,0.1,-0.2,0.1,0";
// As with the tone, these 19 values and kMimicText must be edited together. The "mimic too long"
// case appends ",0" to the text, so it relies on 19 being exactly the accepted count.
const float kMimic[19] = {0.2f, 0.9f, 0.1f,  0.1f,  0.1f, 0.85f, 0.1f,  0.05f, 0.1f, 0.9f,
                          0.1f, 0.9f, 0.95f, 0.95f, 0.1f, 0.9f,  0.95f, 0.9f,  0.1f};
const char* const kMimicText =
    "0.2,0.9,0.1,0.1,0.1,0.85,0.1,0.05,0.1,0.9,0.1,0.9,0.95,0.95,0.1,0.9,0.95,0.9,0.1";

// What the filter is expected to apply; nothing set means pages pass unchanged.
struct applied {
  // A null pointer means that setting is not applied. The order of the fields matters, because the
  // tests fill the struct by position: mimic, tone, text.
  const float* mimic = nullptr;
  const float* tone = nullptr;
  const char* text = nullptr;
  // With no setting at all, expect_pages demands the input's own bytes back, even for 8-bit chunky
  // RGB pages.
  bool any() const { return mimic || tone || text; }
};

// The tests' own statement of which pages the filter may change. It decides both which pixels are
// expected and how many WARNING lines a mixed job must give. Adobe RGB, 16-bit, planar and banded
// pages all fail it, although they hold RGB colours.
bool is_rgb8_chunky(const cups_page_header2_t& h) {
  return (h.cupsColorSpace == CUPS_CSPACE_RGB || h.cupsColorSpace == CUPS_CSPACE_SRGB) &&
         h.cupsBitsPerColor == 8 && h.cupsColorOrder == CUPS_ORDER_CHUNKED;
}

// A last line without a newline still counts, and a final newline adds no empty line: "a\nb" and
// "a\nb\n" both give two lines. An empty line in the middle is kept as an empty string.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

const auto count_prefixed = raster_io::count_lines_starting;

// Each test gets its own temporary directory through dir_. Within a test, every run_filter call
// uses the same out.ras and err.txt, so the output of one run has to be read before the next one
// starts.
class CupsFilter : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_ / name; }

  // Runs the filter on in_path, by file argument or by standard input.
  raster_io::run_result run_filter(const std::string& options, const std::string& in_path,
                                   bool as_argument = true) {
    // The argument order is the one CUPS uses for filters: job id, user, title, copies, options
    // and, optionally, a file. Without the last one the filter has to read standard input, which
    // is where in_path then goes.
    std::vector<std::string> argv = {kFilter, "42", "tester", "test job", "1", options};
    if (as_argument) argv.push_back(in_path);
    return raster_io::run(argv, as_argument ? "" : in_path, path("out.ras"), path("err.txt"));
  }

  // The input as libcups reads it back, so that headers compare like for like.
  std::vector<page> input_pages(const std::string& in_path) {
    // The pages are read from the file rather than taken from memory because an encoding may not
    // store every header field. A stream that is already cut here would point to the test's own
    // input, not to the filter.
    const auto s = raster_io::read_stream(in_path);
    EXPECT_FALSE(s.cut);
    return s.pages;
  }

  // Every page of `out` is the matching page of `in`, processed with `a` when it is 8-bit
  // chunky RGB, unchanged otherwise.
  void expect_pages(const std::vector<page>& in, const std::vector<page>& out, const applied& a,
                    const std::string& label) {
    // A fatal assertion leaves only this helper, not the test that called it. It keeps the loop
    // below from indexing past the end of a shorter `out`.
    ASSERT_EQ(out.size(), in.size()) << label;
    for (size_t i = 0; i < in.size(); ++i) {
      SCOPED_TRACE(label + ", page " + std::to_string(i + 1));
      EXPECT_EQ(raster_io::header_difference(in[i].header, out[i].header), "");
      // Both conditions are needed: a CMYK page stays as it is even when settings are given, and
      // an RGB page stays as it is when none are.
      const bool processed = a.any() && is_rgb8_chunky(in[i].header);
      const auto expected =
          processed ? raster_io::expected_rgb(in[i], a.mimic, a.tone, a.text) : in[i].data;
      EXPECT_TRUE(expected == out[i].data)
          << (processed ? "processed" : "unchanged")
          << " page, first difference: " << raster_io::first_difference(expected, out[i].data);
      // If the settings left this page's pixels alone, a filter that merely copied its input would
      // pass the comparison above. This check makes sure the sample pages really exercise the
      // processing.
      if (processed) {
        EXPECT_FALSE(expected == in[i].data) << "the settings changed nothing";
      }
    }
  }

  raster_io::temp_dir dir_;
};

// The kinds of page a job may hold; only the first and the fourth are processed.
std::vector<page> mixed_pages() {
  using raster_io::make_header;
  // Each of the six pages that pass through differs from 8-bit chunky RGB in its own way. That
  // variety matters: the filter warns once per kind of page, and the encoding test expects as many
  // warnings as there are such pages, so a second page of the same kind would break its count.
  return {
      raster_io::make_page(make_header(61, 17, CUPS_CSPACE_RGB, 3, 8), 1),
      raster_io::make_page(make_header(40, 9, CUPS_CSPACE_CMYK, 4, 8), 2),
      raster_io::make_page(make_header(23, 11, CUPS_CSPACE_RGB, 3, 16), 3),
      raster_io::make_page(make_header(33, 9, CUPS_CSPACE_SRGB, 3, 8), 4),
      raster_io::make_page(make_header(20, 5, CUPS_CSPACE_RGB, 3, 8, CUPS_ORDER_PLANAR), 5),
      raster_io::make_page(make_header(20, 5, CUPS_CSPACE_RGB, 3, 8, CUPS_ORDER_BANDED), 6),
      raster_io::make_page(make_header(30, 7, CUPS_CSPACE_ADOBERGB, 3, 8), 7),
      raster_io::make_page(make_header(30, 7, CUPS_CSPACE_SW, 1, 8), 8),
  };
}

// Apple raster knows fewer kinds of page, and only square (or whole-multiple) resolutions.
std::vector<page> apple_pages() {
  // make_header's two resolutions need not be equal, so the vertical one is set to the horizontal
  // one to get a page that Apple raster can hold.
  auto header = [](unsigned width, unsigned height, cups_cspace_t space, unsigned colors) {
    auto h = raster_io::make_header(width, height, space, colors, 8);
    h.HWResolution[1] = h.HWResolution[0];
    return h;
  };
  // The first and last pages are processed and the CMYK and grey ones pass through, so the
  // encoding test expects two warnings here. The two kinds must stay different for that count to
  // hold.
  return {
      raster_io::make_page(header(33, 9, CUPS_CSPACE_SRGB, 3), 41),
      raster_io::make_page(header(40, 9, CUPS_CSPACE_CMYK, 4), 42),
      raster_io::make_page(header(30, 7, CUPS_CSPACE_SW, 1), 43),
      raster_io::make_page(header(61, 17, CUPS_CSPACE_RGB, 3), 44),
  };
}

// One way of encoding a raster stream, with the pages it is able to carry. `pages` is a function
// rather than a list, so the page data is built only when a test asks for it.
struct encoding_case {
  const char* name;
  cups_mode_t mode;
  std::vector<page> (*pages)() = mixed_pages;
  size_t file_header_size = 4;  // bytes before the first page header: the sync word and more
  // gtest finds this function by argument type and uses it in its reports. Without it the
  // parameter would be printed as raw bytes, pointers included.
  friend void PrintTo(const encoding_case& c, std::ostream* os) { *os << c.name; }
};

class CupsFilterEncoding : public CupsFilter,
                           public ::testing::WithParamInterface<encoding_case> {};

// Applies all three settings at once, for each encoding and for both ways of giving the input. The
// expected pages come from reading the input file back once, before the filter runs.
TEST_P(CupsFilterEncoding, ProcessesRgbPagesAndPassesTheOthers) {
  const auto& c = GetParam();
  const std::string in_path = path("in.ras");
  ASSERT_TRUE(raster_io::write_stream(in_path, c.mode, c.pages()));
  const auto in = input_pages(in_path);
  // The phrase contains blanks, which separate options in a CUPS option string, so it is quoted.
  // The number lists use commas only and need no quotes.
  const std::string options = std::string("colorphrase-text=\"") + kPhrase +
                              "\" colorphrase-tone=" + kToneText +
                              " colorphrase-mimic=" + kMimicText;

  for (const bool as_argument : {true, false}) {
    const std::string label =
        std::string(c.name) + (as_argument ? ", file argument" : ", standard input");
    const auto result = run_filter(options, in_path, as_argument);
    ASSERT_EQ(result.exit_code, 0) << label << "\n" << result.err;
    const auto out = raster_io::read_stream(path("out.ras"));
    EXPECT_FALSE(out.cut) << label;
    expect_pages(in, out.pages, {kMimic, kTone, kPhrase}, label);
    // The output keeps the input's encoding: the same sync word (and file header).
    const auto in_bytes = raster_io::file_bytes(in_path);
    const auto out_bytes = raster_io::file_bytes(path("out.ras"));
    // This has to stop the test when the output is too short, since memcmp below would otherwise
    // read past its end.
    ASSERT_GE(out_bytes.size(), c.file_header_size) << label;
    EXPECT_EQ(0, std::memcmp(in_bytes.data(), out_bytes.data(), c.file_header_size)) << label;

    // Exactly one INFO line is expected although a tone and a mimic are given too: only the phrase
    // reports itself at this level.
    EXPECT_EQ(count_prefixed(result.err, "INFO: "), 1u) << result.err;
    EXPECT_NE(result.err.find("INFO: colorphrase-cups: phrase: 2 rules; all understood"),
              std::string::npos)
        << result.err;
    // Counted from the headers as read back, so that it follows the page set in use: six of the
    // eight mixed pages, two of the four Apple ones.
    size_t passed = 0;
    for (const auto& p : in) passed += !is_rgb8_chunky(p.header);
    EXPECT_EQ(count_prefixed(result.err, "WARNING: "), passed) << "one per page passed\n"
                                                               << result.err;
    EXPECT_EQ(count_prefixed(result.err, "DEBUG: colorphrase-cups: page "), in.size())
        << result.err;
    EXPECT_EQ(count_prefixed(result.err, "ERROR: "), 0u) << result.err;
  }
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores. The first three encodings use the defaults, mixed_pages and a 4-byte file header;
// Apple raster has its own pages and 12 bytes.
INSTANTIATE_TEST_SUITE_P(
    Encodings, CupsFilterEncoding,
    ::testing::Values(encoding_case{"uncompressed", CUPS_RASTER_WRITE},
                      encoding_case{"compressed", CUPS_RASTER_WRITE_COMPRESSED},
                      encoding_case{"pwg", CUPS_RASTER_WRITE_PWG},
                      encoding_case{"apple", CUPS_RASTER_WRITE_APPLE, apple_pages, 12}),
    [](const auto& info) { return std::string(info.param.name); });

// One option string with its expected effect and log. An empty `expect` means that the pages must
// come back unchanged, whether no setting was given or one was refused.
struct options_case {
  const char* name;
  std::string options;
  applied expect;
  std::vector<std::string> messages;  // lines of standard error that must appear (prefixes)
  std::vector<std::string> absent;    // prefixes that must not
};

TEST_F(CupsFilter, JobOptions) {
  const std::string phrase_option = std::string("colorphrase-text=\"") + kPhrase + "\"";
  // The first sentence and the blank after it take 36 bytes and "Make " another 5, so "the sky
  // bluer." starts at offset 41. It is 14 bytes long, which gives the "byte 41 of 55" in the DEBUG
  // line.
  const char* const partial = "Make skin tones a little more warm. Make the sky bluer.";
  const char* const partial_info =
      "INFO: colorphrase-cups: phrase: 1 rule, 1 sentence without a rule; stopped at offset 41: "
      "\"the sky bluer.\"";
  const char* const partial_warning =
      "WARNING: colorphrase-cups: colorphrase-text not fully understood: 1 rule, 1 sentence "
      "without a rule; stopped at offset 41: \"the sky bluer.\"";
  // Here the second sentence also starts at offset 36, and "Make reds " takes 10 bytes, so reading
  // stops at offset 46, at "bluer.".
  const char* const rewritable = "Make skin tones a little more warm. Make reds bluer.";
  std::string many_sentences, long_sentences;
  // This sentence is 30 bytes, 31 with the blank after it. The sentence limit is reached first: 32
  // of them take 32 * 31 - 1 = 991 bytes, well under 2048.
  const std::string sentence = "Make reds slightly more vivid.";
  // The 60 blanks stretch the sentence to 89 bytes, 90 with its separator, so that the byte limit
  // is reached first: 22 sentences take 22 * 90 - 1 = 1979 bytes, while 23 would take 2069.
  const std::string long_sentence = "Make reds" + std::string(60, ' ') + "slightly more vivid.";
  for (int i = 0; i < 3200; ++i) many_sentences += sentence + " ";
  for (int i = 0; i < 30; ++i) long_sentences += long_sentence + " ";
  // The -1 drops the blank after the last kept sentence. The cases below hold only pointers into
  // first_32 and first_22, so both strings must outlive the table.
  const std::string first_32 = many_sentences.substr(0, 32 * (sentence.size() + 1) - 1);
  const std::string first_22 = long_sentences.substr(0, 22 * (long_sentence.size() + 1) - 1);
  // The CMYK page of the input gives a WARNING of its own whenever there is something to apply.
  // Cases with a valid setting therefore do not forbid every "WARNING:" line; "no options" does,
  // because the filter then has nothing to say about that page.
  const options_case cases[] = {
      {"phrase only",
       phrase_option,
       {nullptr, nullptr, kPhrase},
       {"INFO: colorphrase-cups: phrase: 2 rules; all understood",
        "STATE: -colorphrase-phrase-warning"},
       {"ERROR:", "WARNING: colorphrase-cups: colorphrase-text", "STATE: +"}},
      {"tone only",
       std::string("colorphrase-tone=") + kToneText,
       {nullptr, kTone, nullptr},
       {"WARNING: colorphrase-cups: page 2"},
       {"ERROR:", "INFO:"}},
      {"mimic only",
       std::string("colorphrase-mimic=") + kMimicText,
       {kMimic, nullptr, nullptr},
       {},
       {"ERROR:", "INFO:"}},
      // Blanks between the numbers are fine once the value is quoted.
      {"tone with blanks",
       "colorphrase-tone='0.2 0.3 0.1 -0.2 0.1 0'",
       {nullptr, kTone, nullptr},
       {},
       {"ERROR:"}},
      // Reading stops at "the"; the first sentence's rule still applies.
      {"phrase partly understood",
       std::string("colorphrase-text=\"") + partial + "\"",
       {nullptr, nullptr, partial},
       {partial_info, partial_warning, "DEBUG: colorphrase-cups: phrase: ",
        "DEBUG: colorphrase-cups: phrase read to byte 41 of 55",
        "STATE: +colorphrase-phrase-warning"},
       {"ERROR:", "STATE: -"}},
      // The rewrite that would be understood is in the WARNING line.
      {"phrase with a rewrite",
       std::string("colorphrase-text=\"") + rewritable + "\"",
       {nullptr, nullptr, rewritable},
       {"WARNING: colorphrase-cups: colorphrase-text not fully understood: 1 rule, 1 sentence "
        "without a rule; stopped at offset 46: \"bluer.\"; would be understood as: Make skin "
        "tones a little more warm. Make reds more blue.",
        "STATE: +colorphrase-phrase-warning"},
       {"ERROR:"}},
      // Untrusted phrases are cut at a sentence end: 3,200 sentences (99 kB) become 32 ...
      {"100 kB phrase",
       "colorphrase-text='" + many_sentences + "'",
       {nullptr, nullptr, first_32.c_str()},
       {"WARNING: colorphrase-cups: colorphrase-text has 3200 sentences; a job may carry 32 "
        "sentences and 2048 bytes, so only the first 32 (991 bytes) are used",
        "INFO: colorphrase-cups: phrase: 32 rules; all understood"},
       {"ERROR:"}},
      // ... and 30 sentences of 90 bytes the 22 that fit in 2048 bytes.
      {"long sentences",
       "colorphrase-text='" + long_sentences + "'",
       {nullptr, nullptr, first_22.c_str()},
       {"WARNING: colorphrase-cups: colorphrase-text has 30 sentences; a job may carry 32 "
        "sentences and 2048 bytes, so only the first 22 (",
        "INFO: colorphrase-cups: phrase: 22 rules; all understood"},
       {"ERROR:"}},
      {"no options",
       "",
       {},
       {"DEBUG: colorphrase-cups: no colorphrase options"},
       {"WARNING:", "ERROR:", "INFO:"}},
      {"other options only", "PageSize=A4 ColorModel=RGB", {}, {}, {"WARNING:", "ERROR:"}},
      {"tone too short",
       "colorphrase-tone=0.1,0.2,0.3,0.4,0.5",
       {},
       {"ERROR: colorphrase-cups: colorphrase-tone: "},
       {"WARNING: colorphrase-cups: page"}},
      {"tone not a number",
       "colorphrase-tone=0.1,0.2,0.3,0.4,0.5,warm",
       {},
       {"ERROR: colorphrase-cups: colorphrase-tone: "},
       {}},
      {"tone not finite",
       "colorphrase-tone=0,0,nan,0,0,0",
       {},
       {"ERROR: colorphrase-cups: colorphrase-tone: "},
       {}},
      {"mimic too long",
       std::string("colorphrase-mimic=") + kMimicText + ",0",
       {},
       {"ERROR: colorphrase-cups: colorphrase-mimic: "},
       {}},
      // One bad value keeps the whole job as it is, the good phrase included.
      {"bad tone with a good phrase",
       phrase_option + " colorphrase-tone=1,2",
       {},
       {"ERROR: colorphrase-cups: colorphrase-tone: "},
       {"INFO:"}},
      {"misspelt option",
       "colorphrase-txt=warm",
       {},
       {"WARNING: colorphrase-cups: unknown option colorphrase-txt"},
       {"ERROR:"}},
  };

  const std::string in_path = path("in.ras");
  // One page the filter can adjust and one it cannot. The second shows that page warnings appear
  // with a valid tone and stay away when the tone is refused.
  ASSERT_TRUE(raster_io::write_stream(
      in_path, CUPS_RASTER_WRITE_COMPRESSED,
      {raster_io::make_page(raster_io::make_header(64, 16, CUPS_CSPACE_RGB, 3, 8), 11),
       raster_io::make_page(raster_io::make_header(16, 4, CUPS_CSPACE_CMYK, 4, 8), 12)}));
  const auto in = input_pages(in_path);

  for (const auto& c : cases) {
    const auto result = run_filter(c.options, in_path);
    // This holds for the refused values as well: the filter reports an ERROR line, but it still
    // exits with 0 and prints the job unadjusted.
    ASSERT_EQ(result.exit_code, 0) << c.name << "\n" << result.err;
    const auto out = raster_io::read_stream(path("out.ras"));
    expect_pages(in, out.pages, c.expect, c.name);
    // A required line may appear more than once, but a forbidden prefix must not appear at all.
    for (const auto& m : c.messages) {
      EXPECT_GE(count_prefixed(result.err, m), 1u) << c.name << ": no line " << m << "\n"
                                                   << result.err;
    }
    for (const auto& m : c.absent) {
      EXPECT_EQ(count_prefixed(result.err, m), 0u) << c.name << ": unexpected " << m << "\n"
                                                   << result.err;
    }
  }
}

// Job options come from whoever submits the job; nothing in them may start a log line of its
// own (the scheduler acts on lines such as "ATTR:").
TEST_F(CupsFilter, PhraseCannotForgeLogLines) {
  const std::string in_path = path("in.ras");
  ASSERT_TRUE(raster_io::write_stream(
      in_path, CUPS_RASTER_WRITE,
      {raster_io::make_page(raster_io::make_header(8, 2, CUPS_CSPACE_RGB, 3, 8), 21)}));
  // The line breaks are inside the quotes and so belong to the phrase. If the newline reached the
  // log as it is, the text after it would become a line starting with "ATTR: ".
  const auto result =
      run_filter("colorphrase-text=\"Make\nATTR: marker-levels=99\rPPD: *Foo: Bar\"", in_path);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // STATE is listed with its full reason rather than as a bare "STATE: ", so a forged STATE line
  // with another keyword would also be caught. An empty line fails too, as it starts with none of
  // these.
  const char* const prefixes[] = {
      "DEBUG: ", "INFO: ", "WARNING: ", "ERROR: ", "STATE: +colorphrase-phrase-warning"};
  for (const auto& line : lines_of(result.err)) {
    bool known = false;
    for (const char* p : prefixes) known = known || line.rfind(p, 0) == 0;
    EXPECT_TRUE(known) << "line without a CUPS prefix: " << line;
  }
}

// One way to damage page 3 of a three-page stream. Two offsets are markers rather than positions:
// -1 drops the last byte of the whole stream, and -1000000 keeps it all for the corrupt-header
// cases.
struct cut_case {
  const char* name;
  cups_mode_t mode;
  // Where the stream ends, counted from the end of the second page.
  long offset_after_page2;
  bool corrupt_header3 = false;  // page 3's bits per pixel become 0, which no reader accepts
};

// A stream that breaks after two whole pages: those two come out processed, then an error.
TEST_F(CupsFilter, BrokenStreamsEndWithAnError) {
  using raster_io::make_header;
  // The first page is processed and the second passes through, so both paths have run before the
  // break. Page 3 is taller than the others, which leaves room to cut inside its lines.
  const auto page1 = raster_io::make_page(make_header(50, 12, CUPS_CSPACE_RGB, 3, 8), 31);
  const auto page2 = raster_io::make_page(make_header(20, 6, CUPS_CSPACE_CMYK, 4, 8), 32);
  const auto page3 = raster_io::make_page(make_header(50, 40, CUPS_CSPACE_SRGB, 3, 8), 33);
  const long header_size = static_cast<long>(sizeof(cups_page_header2_t));
  // A line of page 3 is 50 * 3 = 150 bytes, so header_size + 150 * 7 + 20 ends the uncompressed
  // stream 20 bytes into its eighth line.
  const cut_case cases[] = {
      {"uncompressed, between pages", CUPS_RASTER_WRITE, 0},
      {"uncompressed, inside a header", CUPS_RASTER_WRITE, 100},
      {"uncompressed, after a header", CUPS_RASTER_WRITE, header_size},
      {"uncompressed, inside the lines", CUPS_RASTER_WRITE, header_size + 150L * 7 + 20},
      {"uncompressed, last byte missing", CUPS_RASTER_WRITE, -1},
      {"uncompressed, corrupt header", CUPS_RASTER_WRITE, -1000000, true},
      {"compressed, between pages", CUPS_RASTER_WRITE_COMPRESSED, 0},
      {"compressed, inside a header", CUPS_RASTER_WRITE_COMPRESSED, 1},
      {"compressed, after a header", CUPS_RASTER_WRITE_COMPRESSED, header_size},
      {"compressed, inside the lines", CUPS_RASTER_WRITE_COMPRESSED, header_size + 500},
      {"compressed, last byte missing", CUPS_RASTER_WRITE_COMPRESSED, -1},
      {"compressed, corrupt header", CUPS_RASTER_WRITE_COMPRESSED, -1000000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string two = path("two.ras"), three = path("three.ras");
    ASSERT_TRUE(raster_io::write_stream(two, c.mode, {page1, page2}));
    ASSERT_TRUE(raster_io::write_stream(three, c.mode, {page1, page2, page3}));
    const auto whole = raster_io::file_bytes(three);
    // The two files start with the same pages in the same encoding, so the length of the shorter
    // one is the position of page 3's header in the longer one.
    const long boundary = static_cast<long>(raster_io::file_bytes(two).size());
    // -1 is one byte short of the whole stream; -1000000 keeps it whole.
    long size = c.offset_after_page2 == -1         ? static_cast<long>(whole.size()) - 1
                : c.offset_after_page2 == -1000000 ? static_cast<long>(whole.size())
                                                   : boundary + c.offset_after_page2;
    // Compressed lines have no fixed size. Should page 3 compress to less than the chosen offset,
    // this stops the test before an iterator is moved past the end of `whole`.
    ASSERT_LE(size, static_cast<long>(whole.size()));
    auto bytes = std::vector<unsigned char>(whole.begin(), whole.begin() + size);
    if (c.corrupt_header3) {
      // Uncompressed and compressed headers alike are stored in the writer's byte order.
      const size_t at =
          static_cast<size_t>(boundary) + offsetof(cups_page_header2_t, cupsBitsPerPixel);
      const unsigned bad = 0;
      std::memcpy(bytes.data() + at, &bad, sizeof bad);
    }
    const std::string in_path = path("cut.ras");
    raster_io::write_bytes(in_path, bytes.data(), bytes.size());

    const auto result = run_filter(std::string("colorphrase-text=\"") + kPhrase + "\"", in_path);
    const auto out = raster_io::read_stream(path("out.ras"));
    // Fatal, because the first two pages are copied out by iterator just below.
    ASSERT_GE(out.pages.size(), 2u) << result.err;
    const auto in = input_pages(two);
    expect_pages(in, {out.pages.begin(), out.pages.begin() + 2}, {nullptr, nullptr, kPhrase},
                 c.name);
    // A stream that ends exactly between pages cannot be told from a complete two-page job, so
    // this cut must count as success, without any ERROR line.
    if (c.offset_after_page2 == 0) {
      EXPECT_EQ(result.exit_code, 0) << result.err;
      EXPECT_EQ(out.pages.size(), 2u);
      EXPECT_EQ(count_prefixed(result.err, "ERROR: "), 0u) << result.err;
    } else {
      // In every other case the job must fail with one ERROR line, and the part of page 3 that did
      // arrive must not come out as a whole page.
      EXPECT_NE(result.exit_code, 0) << result.err;
      EXPECT_EQ(out.pages.size(), 2u) << "a third page came out whole";
      EXPECT_EQ(count_prefixed(result.err, "ERROR: colorphrase-cups: "), 1u) << result.err;
    }
  }
}

// Page headers come from whoever prints. A page 2 that no encoding can carry, or whose fields
// do not agree, ends the job with one ERROR naming it, after page 1 came out whole: never a
// signal, never a huge allocation, never a page altered on its way through.
struct field_patch {
  size_t offset;   // in the page header: the cups_page_header2_t field, or Apple's byte offset
  uint32_t value;  // Apple: bytes 0 to 3 take one byte, the rest four bytes, big-endian
};

// Changes to the header of page 2 in a valid three-page stream, and the text the ERROR line must
// contain. An empty `reason` is found in any string, so those cases check only that the line names
// page 2.
struct hostile_case {
  const char* name;
  cups_mode_t mode;
  std::vector<field_patch> patches;
  const char* reason;  // what the ERROR line must say besides "page 2"
  bool gray = false;   // page 2 is 8-bit grey rather than RGB
};

TEST_F(CupsFilter, HostilePageHeadersEndTheJobCleanly) {
  using raster_io::make_header;
#define FIELD(f) offsetof(cups_page_header2_t, f)
  const size_t width_field = FIELD(cupsWidth), bpl = FIELD(cupsBytesPerLine);
  const hostile_case cases[] = {
      {"0 dpi", CUPS_RASTER_WRITE, {{FIELD(HWResolution), 0}}, "resolution of 0x150 dpi"},
      {"0 dpi, PWG", CUPS_RASTER_WRITE_PWG, {{FIELD(HWResolution) + 4, 0}}, "resolution"},
      {"2 GB lines", CUPS_RASTER_WRITE, {{bpl, 2147483646}}, "lines of 2147483646 bytes"},
      {"2 GB lines that agree with the width",
       CUPS_RASTER_WRITE_COMPRESSED,
       {{width_field, 715827882}, {bpl, 2147483646}},
       "size of 715827882x"},
      // libcups would allocate its line buffer from these before returning the header.
      {"4 GB lines, PWG",
       CUPS_RASTER_WRITE_PWG,
       {{width_field, 0xffffffff}, {FIELD(cupsHeight), 0xffffffff}},
       "size of 4294967295x4294967295"},
      {"2 million lines", CUPS_RASTER_WRITE, {{FIELD(cupsHeight), 2000000}}, "size of"},
      // Each side within bounds, the area a thousand billion pixels: a few compressed bytes
      // would otherwise keep the filter busy for hours.
      {"a page of 1,000,000 x 1,000,000 pixels",
       CUPS_RASTER_WRITE_COMPRESSED,
       {{width_field, 1000000}, {FIELD(cupsHeight), 1000000}, {bpl, 3000000}},
       "size of 1000000x1000000 pixels, 1000000000000 in all (at most 5000000000 is allowed); "
       "the job ends here, after page 1, which is complete"},
      {"one line more than the largest area",
       CUPS_RASTER_WRITE,
       {{width_field, 1000000}, {FIELD(cupsHeight), 5001}, {bpl, 3000000}},
       "size of 1000000x5001 pixels, 5001000000 in all"},
      {"no width", CUPS_RASTER_WRITE, {{width_field, 0}}, ""},
      {"colour space 1000",
       CUPS_RASTER_WRITE,
       {{FIELD(cupsColorSpace), 1000}},
       "colour space 1000"},
      {"colour order 7", CUPS_RASTER_WRITE, {{FIELD(cupsColorOrder), 7}}, "colour order 7"},
      {"49 bits per pixel", CUPS_RASTER_WRITE, {{FIELD(cupsBitsPerPixel), 49}}, ""},
      {"3 bits per colour", CUPS_RASTER_WRITE, {{FIELD(cupsBitsPerColor), 3}}, "3 bits per colour"},
      {"Apple, 0 dpi", CUPS_RASTER_WRITE_APPLE, {{20, 0}}, "resolution of 0x0 dpi"},
      {"Apple, colour space byte 7",
       CUPS_RASTER_WRITE_APPLE,
       {{1, 7}},
       "Apple raster cannot carry",
       true},
      {"Apple, 49 bits per pixel", CUPS_RASTER_WRITE_APPLE, {{0, 49}}, ""},
      {"Apple, 2 GB wide", CUPS_RASTER_WRITE_APPLE, {{12, 715827882}}, ""},
  };
#undef FIELD
  auto page = [](cups_cspace_t space, uint32_t seed) {
    auto h = make_header(40, 6, space, space == CUPS_CSPACE_SW ? 1 : 3, 8);
    h.HWResolution[1] = h.HWResolution[0];  // Apple raster has one resolution
    return raster_io::make_page(h, seed);
  };
  const auto page1 = page(CUPS_CSPACE_SRGB, 51), page3 = page(CUPS_CSPACE_SRGB, 53);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto page2 = page(c.gray ? CUPS_CSPACE_SW : CUPS_CSPACE_RGB, 52);
    const std::string one = path("one.ras"), three = path("three.ras");
    ASSERT_TRUE(raster_io::write_stream(one, c.mode, {page1}));
    ASSERT_TRUE(raster_io::write_stream(three, c.mode, {page1, page2, page3}));
    auto bytes = raster_io::file_bytes(three);
    const size_t header_at = raster_io::file_bytes(one).size();
    for (const auto& p : c.patches) {
      unsigned char* at = bytes.data() + header_at + p.offset;
      if (c.mode != CUPS_RASTER_WRITE_APPLE) {
        std::memcpy(at, &p.value, sizeof p.value);  // the writer's byte order
      } else if (p.offset < 4) {
        at[0] = static_cast<unsigned char>(p.value);
      } else {
        for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(p.value >> (24 - 8 * i));
      }
    }
    const std::string in_path = path("hostile.ras");
    raster_io::write_bytes(in_path, bytes.data(), bytes.size());

    const auto result = run_filter(std::string("colorphrase-text=\"") + kPhrase + "\"", in_path);
    EXPECT_EQ(result.exit_code, 1) << result.err;
    const auto out = raster_io::read_stream(path("out.ras"));
    EXPECT_FALSE(out.cut);
    EXPECT_EQ(out.pages.size(), 1u) << result.err;
    if (out.pages.size() >= 1) {
      expect_pages(input_pages(one), {out.pages[0]}, {nullptr, nullptr, kPhrase}, c.name);
    }
    EXPECT_EQ(count_prefixed(result.err, "ERROR: "), 1u) << result.err;
    if (count_prefixed(result.err, "ERROR: ") == 0) continue;
    const std::string error = result.err.substr(result.err.find("ERROR: "));
    const std::string error_line = error.substr(0, error.find('\n'));
    EXPECT_NE(error_line.find("page 2"), std::string::npos) << error_line;
    EXPECT_NE(error_line.find(c.reason), std::string::npos) << error_line;
  }
}

// A band's lines on several threads give the bytes of one, and a page whose colours the job
// has kept gives the bytes of computing them; a thread count that is not one is a warning, and
// the job is adjusted all the same.
TEST_F(CupsFilter, BandThreadsGiveTheBytesOfOne) {
  using raster_io::make_header;
  const std::vector<page> pages = {
      raster_io::make_page(make_header(97, 301, CUPS_CSPACE_RGB, 3, 8), 61),
      raster_io::make_page(make_header(40, 9, CUPS_CSPACE_CMYK, 4, 8), 62),
      raster_io::make_page(make_header(513, 5, CUPS_CSPACE_SRGB, 3, 8), 63),
      raster_io::make_page(make_header(3, 700, CUPS_CSPACE_RGB, 3, 8), 64),
      // The first page again: its colours now come from what the job kept.
      raster_io::make_page(make_header(97, 301, CUPS_CSPACE_RGB, 3, 8), 61),
  };
  const std::string in_path = path("in.ras");
  ASSERT_TRUE(raster_io::write_stream(in_path, CUPS_RASTER_WRITE_COMPRESSED, pages));
  const auto in = input_pages(in_path);
  const std::string settings =
      std::string("colorphrase-text=\"") + kPhrase + "\" colorphrase-tone=" + kToneText;
  for (const char* threads : {"", "1", "2", "7", "256", "0", "many"}) {
    SCOPED_TRACE(std::string("colorphrase-threads=") + threads);
    const std::string options =
        settings + (*threads != '\0' ? std::string(" colorphrase-threads=") + threads : "");
    const auto result = run_filter(options, in_path);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    expect_pages(in, raster_io::read_stream(path("out.ras")).pages, {nullptr, kTone, kPhrase},
                 threads);
    const bool wrong = std::string_view(threads) == "0" || std::string_view(threads) == "many";
    EXPECT_EQ(count_prefixed(result.err, std::string("WARNING: colorphrase-cups: "
                                                     "colorphrase-threads: \"") +
                                             threads + "\" is not a whole number from 1 to 256"),
              wrong ? 1u : 0u)
        << result.err;
  }
}

// A driver that separates to CMYK or 1-bit before any RGB raster exists leaves the filter
// nothing to adjust: one WARNING per kind of page says so, not one per page.
TEST_F(CupsFilter, PagesItCannotAdjustAreReportedOncePerKind) {
  using raster_io::make_header;
  // Three rounds give six pages, CMYK on the odd ones and 1-bit black on the even ones. The
  // warnings must name pages 1 and 2, the first of each kind, and pages 3 to 6 must add none.
  std::vector<page> pages;
  for (uint32_t seed = 61; seed < 64; ++seed) {
    pages.push_back(raster_io::make_page(make_header(40, 9, CUPS_CSPACE_CMYK, 4, 8), seed));
    pages.push_back(raster_io::make_page(make_header(64, 3, CUPS_CSPACE_K, 1, 1), seed));
  }
  const std::string in_path = path("in.ras");
  ASSERT_TRUE(raster_io::write_stream(in_path, CUPS_RASTER_WRITE_COMPRESSED, pages));
  const auto result = run_filter(std::string("colorphrase-tone=") + kToneText, in_path);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // A tone is given, so settings exist, but no page here is 8-bit chunky RGB and all six must come
  // back unchanged.
  expect_pages(input_pages(in_path), raster_io::read_stream(path("out.ras")).pages,
               {nullptr, kTone, nullptr}, "CMYK and 1-bit");
  EXPECT_EQ(count_prefixed(result.err, "WARNING: "), 2u) << result.err;
  EXPECT_EQ(count_prefixed(result.err, "WARNING: colorphrase-cups: page 1 is CMYK, 8 bits"), 1u)
      << result.err;
  EXPECT_EQ(count_prefixed(result.err, "WARNING: colorphrase-cups: page 2 is K, 1 bits"), 1u)
      << result.err;
}

TEST_F(CupsFilter, InputsThatAreNotRaster) {
  // Input without pages is not a failure in itself: an empty file gives a WARNING and a lone sync
  // word gives 0 pages, both with exit code 0. Only content of another format makes the filter
  // fail.
  struct {
    const char* name;
    std::string bytes;
    int exit_code;
    const char* message;
  } const cases[] = {
      {"empty", "", 0, "WARNING: colorphrase-cups: the input is empty"},
      {"not raster", "%PDF-1.4\n", 1, "ERROR: colorphrase-cups: the input is not a CUPS raster"},
      {"sync word only", "RaS3", 0, "DEBUG: colorphrase-cups: 0 pages written"},
  };
  for (const auto& c : cases) {
    const std::string in_path = path("in.bin");
    raster_io::write_bytes(in_path, reinterpret_cast<const unsigned char*>(c.bytes.data()),
                           c.bytes.size());
    const auto result = run_filter("", in_path);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.name << "\n" << result.err;
    EXPECT_EQ(count_prefixed(result.err, c.message), 1u) << c.name << "\n" << result.err;
  }
}

TEST_F(CupsFilter, CommandLine) {
  // These command lines are written out in full because run_filter can build only valid ones.
  // Counting the program name, the filter takes six or seven entries; the first case has five and
  // the second eight. The third has a valid count, so it gets as far as opening the file.
  struct {
    const char* name;
    std::vector<std::string> argv;
    int exit_code;
    const char* message;
  } const cases[] = {
      {"too few arguments", {kFilter, "1", "u", "t", "1"}, 1, "Usage: colorphrase-cups"},
      {"too many arguments", {kFilter, "1", "u", "t", "1", "", "a", "b"}, 1, "Usage: "},
      {"missing file",
       {kFilter, "1", "u", "t", "1", "", path("none.ras")},
       1,
       "ERROR: colorphrase-cups: cannot open "},
  };
  for (const auto& c : cases) {
    const auto result = raster_io::run(c.argv, "", path("out.ras"), path("err.txt"));
    EXPECT_EQ(result.exit_code, c.exit_code) << c.name << "\n" << result.err;
    EXPECT_EQ(count_prefixed(result.err, c.message), 1u) << c.name << "\n" << result.err;
  }
}

}  // namespace
