// SPDX-License-Identifier: Apache-2.0
// What a printer driver may pass on from its user and its dialog: non-finite and huge stage
// values, texts of only blanks or punctuation, any byte anywhere, very long texts, texts that end
// at unreadable memory. Nothing may crash or hang; the bytes written stay defined and the same
// on every path, and channels pushed out of range saturate. The phrase report a driver checks
// first reads every one of these texts as the pass does.
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "colorphrase/colorphrase.h"
#include "guard_page.h"
#include "phrase/match_phrase_word.h"
#include "phrase/phrase_lists.h"
#include "pipeline/process_pass.h"
#include "pipeline/sentence_loop.h"

namespace colorphrase {
namespace {

constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float huge = std::numeric_limits<float>::max();
constexpr float tiny = std::numeric_limits<float>::denorm_min();

// Values a dialog may produce from a bad field, with the byte each gives as a channel.
struct bad_value {
  float value;
  int byte;
};
const bad_value bad_values[] = {
    {nan_value, 0},    {-nan_value, 0}, {inf, 255},  {-inf, 0},   {huge, 255},
    {-huge, 0},        {1e30f, 255},    {-1e30f, 0}, {2.0f, 255}, {-2.0f, 0},
    {1.0000001f, 255}, {256.0f, 255},   {tiny, 0},   {-tiny, 0},  {0.5f, 128},  // the last in range
};

const float identity_mimic[19] = {0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0};

// Every corner and edge middle of the cube, and a few mixed colours: all inside the cube.
std::vector<uint8_t> palette() {
  std::vector<uint8_t> pixels;
  for (int r : {0, 128, 255})
    for (int g : {0, 128, 255})
      for (int b : {0, 128, 255}) pixels.insert(pixels.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
  pixels.insert(pixels.end(), {200, 60, 40, 30, 90, 200, 250, 230, 200, 1, 2, 3});
  return pixels;
}

struct outcome {
  std::vector<uint8_t> bytes;
  long text_offset;  // where the host's text pointer ended; -1: none
  bool operator==(const outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const outcome& o) {
  out << "text at " << o.text_offset << ", bytes";
  for (uint8_t b : o.bytes) out << ' ' << int(b);
  return out;
}

size_t rules_read(const char* text, const char*& after) {
  after = text;
  rule_list* list = read_phrase_rules(after);
  size_t count = 0;
  for (const color_rule* rule = list->first_rule; rule != nullptr; rule = rule->next) ++count;
  release_rule_list(list);
  return count;
}

// What a driver checks before printing must be what the pass then does: the exported report
// stops where the pass left the host's pointer, counts the rules the sentence loop builds, and
// says what was expected (at a stop, at least a new sentence; at the end, at most the one word
// an unfinished last sentence lacks).
void expect_report_matches_the_pass(const char* text, const char* pass_stop) {
  colorphrase_phrase_report report;
  ASSERT_EQ(colorphrase_report_phrase(text, &report), 0);
  EXPECT_EQ(report.stopped_at, pass_stop);
  const char* after = nullptr;
  EXPECT_EQ(report.rule_count, rules_read(text, after));
  constexpr uint32_t sentence_start =
      COLORPHRASE_EXPECTS_VERB | COLORPHRASE_EXPECTS_QUALIFIER | COLORPHRASE_EXPECTS_COLOR_CLASS;
  constexpr uint32_t unfinished_sentence =
      COLORPHRASE_EXPECTS_COLOR_CLASS | COLORPHRASE_EXPECTS_AMOUNT | COLORPHRASE_EXPECTS_EFFECT;
  if (pass_stop != nullptr) {
    EXPECT_EQ(report.expected & sentence_start, sentence_start);
    EXPECT_EQ(report.expected & ~(sentence_start | unfinished_sentence), 0u);
  } else {
    EXPECT_EQ(report.expected & ~unfinished_sentence, 0u);
    EXPECT_LE(std::popcount(report.expected), 1);
  }
}

enum class path { slots, in_place, rows, one_pixel_at_a_time };

// One call over interleaved pixels; `text` nullptr leaves the rule stage out.
outcome run(const std::vector<uint8_t>& pixels, const float* mimic, const float* tone,
            const char* text, path how = path::slots) {
  const uint32_t count = static_cast<uint32_t>(pixels.size() / 3);
  std::vector<uint8_t> source = pixels, out(pixels.size(), 0xEE);
  std::vector<unsigned char*> from, to;
  for (size_t i = 0; i < pixels.size(); ++i) {
    from.push_back(&source[i]);
    to.push_back(how == path::in_place ? &source[i] : &out[i]);
  }
  const char* host_text = text;
  const char** phrase = text == nullptr ? nullptr : &host_text;
  switch (how) {
    case path::slots:
    case path::in_place:
      process_mimic_data(from.data(), to.data(), 3, count, 0, 0, mimic, tone, phrase);
      break;
    case path::rows:
      process_rgb8(source.data(), 3 * size_t{count}, out.data(), 3 * size_t{count}, count, 1, mimic,
                   tone, phrase);
      break;
    case path::one_pixel_at_a_time: {
      const prepared_pass prepared(mimic, tone, phrase, nullptr);
      run_pass({from.data(), to.data(), 3, count, 0, 0}, prepared);
      break;
    }
  }
  if (how == path::slots && text != nullptr) expect_report_matches_the_pass(text, host_text);
  return {how == path::in_place ? source : out, host_text == nullptr ? -1 : host_text - text};
}

// The same call on every path gives the same outcome, and a repeated call too.
void expect_every_path_agrees(const std::vector<uint8_t>& pixels, const float* mimic,
                              const float* tone, const char* text, const std::string& what) {
  const outcome first = run(pixels, mimic, tone, text);
  EXPECT_EQ(run(pixels, mimic, tone, text), first) << what << ": repeated";
  EXPECT_EQ(run(pixels, mimic, tone, text, path::in_place), first) << what << ": in place";
  EXPECT_EQ(run(pixels, mimic, tone, text, path::rows), first) << what << ": rows";
  EXPECT_EQ(run(pixels, mimic, tone, text, path::one_pixel_at_a_time), first)
      << what << ": one pixel at a time";
}

const char* const rich_text =
    "Make dark reds a lot more vivid. make all colors except skin tones slightly less cool. "
    "Make light blues completely contrasty. Make pale grays a lot less lively.";

// With curve 0 a primary or secondary corner goes exactly to its image, whose channels then
// reach the bytes unchanged by any other stage: out of range they saturate, NaN gives 0.
TEST(BadStageInputs, CornerImagesOutOfRangeSaturate) {
  const uint8_t corners[6][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                 {0, 255, 255}, {255, 0, 255}, {255, 255, 0}};
  for (int corner = 0; corner < 6; ++corner)
    for (int channel = 0; channel < 3; ++channel)
      for (const bad_value& v : bad_values) {
        float mimic[19];
        std::memcpy(mimic, identity_mimic, sizeof mimic);
        mimic[1 + 3 * corner + channel] = v.value;
        const std::vector<uint8_t> pixel(corners[corner], corners[corner] + 3);
        std::vector<uint8_t> expected = pixel;
        expected[channel] = static_cast<uint8_t>(v.byte);
        EXPECT_EQ(run(pixel, mimic, nullptr, nullptr).bytes, expected)
            << "corner " << corner << " channel " << channel << " image value " << v.value;
      }
}

// On the grey 128, a channel curve beyond any range drives its channel to an end, and a
// lightness beyond any range folds the grey to black or white; NaN gives 0.
TEST(BadStageInputs, ToneSettingsBeyondAnyRangeSaturate) {
  struct Case {
    int setting;  // in the host's order: lightness, contrast, chroma, red, green, blue curve
    float value;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {3, huge, {0, 128, 128}},     {3, -huge, {255, 128, 128}},   {3, inf, {0, 128, 128}},
      {3, -inf, {255, 128, 128}},   {3, nan_value, {0, 128, 128}}, {3, 1e30f, {0, 128, 128}},
      {5, -1e30f, {128, 128, 255}}, {4, inf, {128, 0, 128}},       {0, huge, {255, 255, 255}},
      {0, -huge, {0, 0, 0}},        {0, inf, {255, 255, 255}},     {0, -inf, {0, 0, 0}},
      {0, nan_value, {0, 0, 0}},    {0, 1e30f, {255, 255, 255}},
  };
  for (const Case& c : cases) {
    float tone[6] = {0, 0, 0, 0, 0, 0};
    tone[c.setting] = c.value;
    EXPECT_EQ(run({128, 128, 128}, nullptr, tone, nullptr).bytes, c.bytes)
        << "setting " << c.setting << " = " << c.value;
  }
}

// Any bad value in any field of either block, with or without rules: every path writes the same
// bytes, and writes them again on a repeated call (memcheck sees any undefined byte here).
TEST(BadStageInputs, BadValueInAnyFieldKeepsEveryPathAlike) {
  const std::vector<uint8_t> pixels = palette();
  const float tone_base[6] = {0.2f, 0.3f, -0.4f, 0.1f, 0.0f, -0.2f};
  const char* const texts[] = {nullptr, "", rich_text};
  for (int field = 0; field < 25; ++field)
    for (const bad_value& v : bad_values)
      for (const char* text : texts) {
        float mimic[19], tone[6];
        std::memcpy(mimic, identity_mimic, sizeof mimic);
        std::memcpy(tone, tone_base, sizeof tone);
        (field < 19 ? mimic[field] : tone[field - 19]) = v.value;
        expect_every_path_agrees(pixels, mimic, tone, text,
                                 "field " + std::to_string(field) + " = " +
                                     std::to_string(v.value) + ", text " +
                                     (text == nullptr ? "none" : text));
      }
  // Everything bad at once.
  for (const bad_value& v : bad_values) {
    float mimic[19], tone[6];
    for (float& x : mimic) x = v.value;
    for (float& x : tone) x = v.value;
    expect_every_path_agrees(pixels, mimic, tone, rich_text, "all " + std::to_string(v.value));
  }
}

// A text that builds no rule leaves an empty rule list, whose fold-back keeps every colour of
// the cube: the pixels come out as they went in.
void expect_no_rule_and_pixels_kept(const std::string& text, long offset) {
  const std::vector<uint8_t> pixels = palette();
  const outcome o = run(pixels, nullptr, nullptr, text.c_str());
  EXPECT_EQ(o.bytes, pixels) << "text of " << text.size() << " bytes, first " << int(text[0]);
  EXPECT_EQ(o.text_offset, offset) << "text of " << text.size() << " bytes, first " << int(text[0]);
}

TEST(BadTexts, OnlyBlanksReadToTheEnd) {
  std::string every_blank;
  for (int b = 1; b < 256; ++b) {
    if (b > 32 && b < 128) continue;
    every_blank.push_back(static_cast<char>(b));
    for (size_t repeat : {1, 7, 1000}) expect_no_rule_and_pixels_kept(std::string(repeat, b), -1);
  }
  expect_no_rule_and_pixels_kept(every_blank, -1);
}

TEST(BadTexts, OnlyPunctuation) {
  for (int c = 33; c < 127; ++c) {
    if (std::isalnum(c)) continue;
    // A full stop or colon is an empty qualifier and is passed over; any other mark is no word,
    // and reading stops at it.
    const bool passed_over = c == '.' || c == ':';
    const std::string mark(1, static_cast<char>(c));
    expect_no_rule_and_pixels_kept(mark, passed_over ? -1 : 0);
    expect_no_rule_and_pixels_kept(std::string(100, static_cast<char>(c)), passed_over ? -1 : 0);
    expect_no_rule_and_pixels_kept(" " + mark + " " + mark + "\t" + mark, passed_over ? -1 : 1);
  }
  expect_no_rule_and_pixels_kept(". . :,.", 5);
  expect_no_rule_and_pixels_kept("...!!!", 3);
}

TEST(BadTexts, AllBytesInOneText) {
  std::string up, down;
  for (int b = 1; b < 256; ++b) up.push_back(static_cast<char>(b));
  for (int b = 255; b >= 1; --b) down.push_back(static_cast<char>(b));
  expect_no_rule_and_pixels_kept(up, 32);     // '!' after the blanks 1..32
  expect_no_rule_and_pixels_kept(down, 128);  // 127 after the blanks 255..128
  expect_no_rule_and_pixels_kept(up + up + up, 32);
}

// Any byte inserted at, or put in place of, any byte of a good text: the pass reads the text as
// the sentence loop does, ends its pointer null or inside the text, and leaves the pixels alone
// when no rule came of it.
TEST(BadTexts, EveryByteAtEveryPosition) {
  const std::string good = "Make dark reds a lot more vivid. make pale blues:less cool.";
  const std::vector<uint8_t> pixels = {200, 60, 40, 128, 128, 128, 30, 90, 200};
  for (int b = 1; b < 256; ++b)
    for (size_t at = 0; at <= good.size(); ++at)
      for (bool replace : {false, true}) {
        if (replace && at == good.size()) continue;
        std::string text = good;
        if (replace) {
          text[at] = static_cast<char>(b);
        } else {
          text.insert(at, 1, static_cast<char>(b));
        }
        const outcome o = run(pixels, nullptr, nullptr, text.c_str());
        const char* after = nullptr;
        const size_t rules = rules_read(text.c_str(), after);
        const long offset = after == nullptr ? -1 : after - text.c_str();
        ASSERT_EQ(o.text_offset, offset) << "byte " << b << " at " << at << " " << replace;
        ASSERT_LT(o.text_offset, static_cast<long>(text.size()));
        ASSERT_LE(rules, 2u);
        if (rules == 0) {
          ASSERT_EQ(o.bytes, pixels) << "byte " << b << " at " << at;
        }
      }
}

// Texts of vocabulary, delimiters and random bytes in random order.
TEST(BadTexts, ShuffledVocabularyAndNoise) {
  std::vector<std::string> pieces = {" ", ".", ":", "\t", "\n", "\r", ",", "!", "  "};
  for (int category = 1; category <= 5; ++category)
    for (const phrase_entry& entry : phrases_of(static_cast<word_category>(category)))
      pieces.emplace_back(entry.phrase);
  const std::vector<uint8_t> pixels = palette();
  uint64_t state = 2024;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  };
  for (int trial = 0; trial < 1500; ++trial) {
    std::string text;
    const uint32_t length = 1 + next() % 40;
    for (uint32_t i = 0; i < length; ++i) {
      const uint32_t pick = next() % 10;
      if (pick == 0) {
        text.push_back(static_cast<char>(1 + next() % 255));
      } else if (pick < 4) {
        text += " ";
      } else {
        text += pieces[next() % pieces.size()];
      }
    }
    const outcome o = run(pixels, nullptr, nullptr, text.c_str());
    const char* after = nullptr;
    const size_t rules = rules_read(text.c_str(), after);
    ASSERT_EQ(o.text_offset, after == nullptr ? -1 : after - text.c_str()) << text;
    if (rules == 0) {
      ASSERT_EQ(o.bytes, pixels) << text;
    }
    if (trial % 100 == 0) expect_every_path_agrees(pixels, nullptr, nullptr, text.c_str(), text);
  }
}

// Long texts are read in one pass to their end, through the whole call.
TEST(BadTexts, HundredThousandSentences) {
  auto repeated = [](const char* sentence) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += sentence;
    return text;
  };
  const std::vector<uint8_t> pixels = {200, 60, 40, 128, 128, 128, 30, 90, 200};
  // An unknown word after them: every rule before it is kept, the pointer shows the word.
  std::string text = repeated("Make reds more vivid. ");
  const long unknown_word = static_cast<long>(text.size()) + 5;
  text += "Make teal more vivid.";
  const char* after = nullptr;
  EXPECT_EQ(rules_read(text.c_str(), after), 100000u);
  EXPECT_EQ(run(pixels, nullptr, nullptr, text.c_str()).text_offset, unknown_word);

  struct Case {
    const char* sentence;
    long offset;  // -1: read to the end
  } no_rule[] = {
      {"Make reds more. ", -1},  // no effect
      {".", -1},
      {"\xa0", -1},
      {"Make the reds more vivid. ", 5},  // stops at the first unknown word
  };
  for (const Case& c : no_rule) {
    const outcome o = run(pixels, nullptr, nullptr, repeated(c.sentence).c_str());
    EXPECT_EQ(o.text_offset, c.offset) << c.sentence;
    EXPECT_EQ(o.bytes, pixels) << c.sentence;
  }
}

// Found by fuzzing (fuzz/regressions/match_phrase_word_fuzzer): the readable count that the
// sentence loop passes for a word near unreadable memory may reach past the text's terminating
// zero, and nothing past the zero may be read. Each text sits in a heap block of its exact size,
// so the address sanitizer sees any byte read beyond it.
TEST(BadTexts, WordReadabilityCheckReadsNothingPastTheText) {
  const char* const words[] = {"", "r", "re", "al", "all colors", "Mak", "slightly", "yellow-"};
  for (const char* word : words) {
    const size_t length = std::strlen(word);
    const std::unique_ptr<char[]> text(new char[length + 1]);
    std::memcpy(text.get(), word, length + 1);
    for (int32_t category = category_qualifier; category <= category_verb; ++category)
      for (size_t readable = 0; readable <= 21; ++readable) {
        const bool within = match_reads_within(category, text.get(), readable);
        // With the whole text and its zero readable, matching reads nothing beyond them.
        if (readable > length) {
          EXPECT_TRUE(within) << "\"" << word << "\" category " << category << " readable "
                              << readable;
        }
      }
  }
}

// Texts placed so that their last readable byte sits right before a PROT_NONE page.
class TextAtUnreadableMemory : public test_support::GuardPageTest {
 protected:
  void TearDown() override {
    // Some tests poison the readable page's tail for the address sanitizer.
    ASAN_UNPOISON_MEMORY_REGION(base_, page_);
    GuardPageTest::TearDown();
  }
  const char* place(const std::string& text, size_t readable) {
    return GuardPageTest::place(text.c_str(), readable);
  }
  const char* unreadable() const { return base_ + page_; }
};

const std::string two_sentences = "Make reds more vivid. Make blues less dark.";

// A text whose terminating zero is the last readable byte reads as anywhere else, from whichever
// byte it starts.
TEST_F(TextAtUnreadableMemory, TerminatedTextReadsAsElsewhere) {
  const std::vector<uint8_t> pixels = palette();
  for (size_t start = 0; start <= two_sentences.size(); ++start) {
    const std::string tail = two_sentences.substr(start);
    const outcome elsewhere = run(pixels, nullptr, nullptr, tail.c_str());
    EXPECT_EQ(run(pixels, nullptr, nullptr, place(tail, tail.size() + 1)), elsewhere)
        << "from " << start;
  }
}

// Found by fuzzing (fuzz/regressions/process_mimic_data_fuzzer): a text whose zero lies a few
// bytes before unreadable memory reads as anywhere else, and nothing after its zero is read. The
// bytes between the zero and the page are poisoned for the address sanitizer.
TEST_F(TextAtUnreadableMemory, NothingAfterTheZeroIsRead) {
  const std::vector<uint8_t> pixels = palette();
  const char* const texts[] = {"red-", "Make reds more vivid.", "Make r", "", "all", "re"};
  for (const char* text : texts)
    for (size_t after_zero = 0; after_zero <= 21; ++after_zero) {
      const size_t length = std::strlen(text);
      char* at = base_ + page_ - after_zero - length - 1;
      std::memcpy(at, text, length + 1);
      ASAN_POISON_MEMORY_REGION(at + length + 1, after_zero);
      EXPECT_EQ(run(pixels, nullptr, nullptr, at), run(pixels, nullptr, nullptr, text))
          << "\"" << text << "\" with " << after_zero << " bytes after its zero";
      ASAN_UNPOISON_MEMORY_REGION(at + length + 1, after_zero);
    }
}

// Where a sentence must start with fewer than 16 readable bytes, reading stops before it: no
// rule from it, and the pointer shows where.
TEST_F(TextAtUnreadableMemory, ReadingStopsBeforeASentenceItCannotRead) {
  const std::vector<uint8_t> pixels = palette();
  const outcome one_rule = run(pixels, nullptr, nullptr, "Make reds more vivid.");
  // The second sentence starts at 21, the space after the full stop, which must be readable.
  for (size_t readable = 22; readable < 21 + 16; ++readable) {
    const outcome o = run(pixels, nullptr, nullptr, place(two_sentences, readable));
    EXPECT_EQ(o.bytes, one_rule.bytes) << readable << " readable";
    EXPECT_EQ(o.text_offset, 21) << readable << " readable";
  }
  for (size_t readable = 0; readable < 16; ++readable) {
    const outcome o = run(pixels, nullptr, nullptr, place(two_sentences, readable));
    EXPECT_EQ(o.bytes, pixels) << readable << " readable";
    EXPECT_EQ(o.text_offset, 0) << readable << " readable";
  }
  const outcome o = run(pixels, nullptr, nullptr, unreadable());
  EXPECT_EQ(o.bytes, pixels);
  EXPECT_EQ(o.text_offset, 0);
}

// Found by the bad-input tables: a sentence that starts with 16 readable bytes but runs on into
// the unreadable page is read into it, and the call dies. Expected: reading stops where the
// text can no longer be read, and the call returns.
TEST_F(TextAtUnreadableMemory, SentenceRunningIntoUnreadableMemoryDoesNotCrash) {
  const std::vector<uint8_t> pixels = palette();
  for (size_t readable : {16, 18, 20, 21, 37, 40, 43}) {
    const char* text = place(two_sentences, readable);
    EXPECT_EXIT(
        {
          const outcome o = run(pixels, nullptr, nullptr, text);
          std::exit(o.text_offset >= 0 && o.text_offset <= static_cast<long>(readable) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << readable << " readable";
  }
}

// The system refusing what the readability probes use: process_vm_readv (as under a seccomp
// profile), and, with `no_pipes`, new pipes (as when no file descriptor is left). Only in a
// forked child: it cannot be undone. False when the system takes no filter.
bool refuse_probe_system_calls(bool no_pipes) {
  sock_filter rules[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_process_vm_readv, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pipe2, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, no_pipes ? SECCOMP_RET_ERRNO | EMFILE : SECCOMP_RET_ALLOW),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pipe, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, no_pipes ? SECCOMP_RET_ERRNO | EMFILE : SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(rules)), rules};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

bool system_takes_filters() {
  const pid_t child = fork();
  if (child == 0) _exit(refuse_probe_system_calls(true) ? 0 : 1);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Found by hostile-environment runs: with process_vm_readv refused and no descriptor left for
// the pipe probe, the last resort assumed readable and an unterminated text ending at unreadable
// memory faulted; with only process_vm_readv refused, the pipe probe read past a heap text's
// zero (the address sanitizer saw it), and later asked about the page after a text ending just
// before it. Expected: the call returns, reading no further than the text's first page or its
// zero, and the text pointer stays within what was readable.
TEST_F(TextAtUnreadableMemory, RefusedProbesNeverReadPastWhatIsKnown) {
  if (!system_takes_filters()) GTEST_SKIP() << "no seccomp filters here";
  const std::vector<uint8_t> pixels = palette();
  const outcome two_rules = run(pixels, nullptr, nullptr, two_sentences.c_str());
  for (bool no_pipes : {false, true}) {
    SCOPED_TRACE(no_pipes ? "no probe at all" : "pipe probe only");
    // A text whose zero lies 4 bytes before the end of its page, the next page readable but
    // not the text's (poisoned for the address sanitizer, as the next heap block would be),
    // reads as anywhere else, and nothing after its zero is asked about.
    EXPECT_EXIT(
        {
          if (!refuse_probe_system_calls(no_pipes)) _exit(2);
          if (mprotect(base_ + page_, page_, PROT_READ | PROT_WRITE) != 0) _exit(3);
          char* text = base_ + page_ - 4 - (two_sentences.size() + 1);
          std::memcpy(text, two_sentences.c_str(), two_sentences.size() + 1);
          ASAN_POISON_MEMORY_REGION(base_ + page_ - 4, page_ + 4);
          _exit(run(pixels, nullptr, nullptr, text) == two_rules ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // An unterminated text running into the unreadable page.
    for (size_t readable : {16, 21, 30, 43}) {
      const char* text = place(two_sentences, readable);
      EXPECT_EXIT(
          {
            if (!refuse_probe_system_calls(no_pipes)) _exit(2);
            const outcome o = run(pixels, nullptr, nullptr, text);
            _exit(o.text_offset >= 0 && o.text_offset <= static_cast<long>(readable) ? 0 : 1);
          },
          ::testing::ExitedWithCode(0), "")
          << readable << " readable";
    }
  }
}

}  // namespace
}  // namespace colorphrase
