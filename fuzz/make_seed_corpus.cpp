// SPDX-License-Identifier: Apache-2.0
// Writes the seed corpora of the fuzz targets and their dictionary from the vocabulary and the
// example sentences:  make_seed_corpus <fuzz directory>
// The output is kept in the repository; run this again when the vocabulary changes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "call_encoding.h"
#include "phrase/phrase_lists.h"

namespace {

using namespace colorphrase;
using namespace colorphrase::fuzz;
namespace fs = std::filesystem;

// Sentences the library is built for, and the awkward texts around its edges.
const char* const example_texts[] = {
    "Make dark reds a lot more vivid.",
    "make all colors except skin tones slightly less cool.",
    "Make dark reds a lot more vivid. make all colors except skin tones slightly less cool.",
    ". Make reds more vivid",
    "Make reds more",
    "Make reds light.",
    "",
    " \t\r\n  ",
    "\xa0\xff\x80Make reds more red.",
    "Make reds more vivid. Make blues less dark.",
    "Make vivid reds more vivid.\n\nMake light grays less light.",
    "Make the reds more vivid.",
    "Make reds, more vivid.",
    "Make reds more vivid! Make blues less dark.",
    "  light reds",
    "all colors except reds",
    "all except reds",
    "all colors reds",
    "all colors exceptional",
    ". reds",
    ", reds",
    "more",
    "more.",
    "more\r\n",
    "a  lot more",
    "MAKE",
    "red-",
    "red,",
    "red\t",
    "\xa0light",
    "\x7flight",
    "the reds",
    "medium-dark",
    "..::..",
    "Make light blues more cyan. Make medium greens less colorful. Make vivid yellows a lot more "
    "zippy. Make pale grays completely white.",
    "Make brilliant pinks more hazy. Make very-light sky blues less strong. Make medium-dark "
    "foliage greens more bright.",
};

const word_category all_categories[] = {category_qualifier, category_color_class, category_amount,
                                        category_effect, category_verb};

std::vector<std::string> phrases_of_category(word_category category) {
  std::vector<std::string> phrases;
  for (const phrase_entry& entry : phrases_of(category)) phrases.emplace_back(entry.phrase);
  return phrases;
}

// A sentence in which the phrase stands where its category goes.
std::string sentence_with(word_category category, const std::string& phrase) {
  switch (category) {
    case category_qualifier:
      return "Make " + phrase + " reds a lot more vivid.";
    case category_color_class:
      return "Make dark " + phrase + " slightly less cool.";
    case category_amount:
      return "make pale greens " + phrase + " warm.";
    case category_effect:
      return "Make colors more " + phrase + ".";
    case category_verb:
      break;
  }
  return phrase + " reds more vivid.";
}

void write(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void write_text(const fs::path& file, const std::string& text) {
  write(file, std::vector<uint8_t>(text.begin(), text.end()));
}

// Ways of calling, cycled over the texts: stages, layouts, steps and stage inputs.
std::vector<uint8_t> call_with_text(size_t variant, const std::string& text) {
  const float identity[19] = {0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0};
  const float bent[19] = {0.5f, 0.8f, 0.1f, 0.2f, 0.1f, 0.9f, 0.1f, 0.1f, 0.2f, 0.9f,
                          0.1f, 0.8f, 0.9f, 0.9f, 0.1f, 0.8f, 0.9f, 0.9f, 0.1f};
  const float tone[6] = {0.3f, -0.2f, 0.5f, 0.1f, 0.0f, -0.1f};
  const std::vector<uint8_t> colours = {255, 0,  0,  0,  255, 0,   0,   0,   255, 128, 128, 128,
                                        200, 60, 40, 30, 90,  200, 250, 230, 200, 10,  10,  10};
  call_encoder e;
  const uint8_t text_bits = 4;
  enum { mimic = 1, tone_stage = 2, in_place = 16 };
  const uint8_t planar = 1 << 5, scattered = 2 << 5, one_sample = 3 << 5;
  auto floats = [&e](const float* mimic_block, const float* tone_block) {
    for (int i = 0; i < 19; ++i) e.value(mimic_block[i]);
    for (int i = 0; i < 6; ++i) e.value(tone_block[i]);
  };
  switch (variant % 7) {
    case 0:
      e.header(text_bits, 3, 16, 0, 0);
      floats(identity, tone);
      break;
    case 1:
      e.header(text_bits | mimic | planar, 3, 64, 0, 0);
      floats(bent, tone);
      break;
    case 2:
      e.header(text_bits | tone_stage | in_place, 3, 24, 4, 2);
      floats(identity, tone);
      break;
    case 3: {
      e.header(text_bits | mimic | tone_stage | scattered, 4, 40, 3, -1);
      // Non-finite and huge values in both blocks.
      const float wild[6] = {std::numeric_limits<float>::quiet_NaN(),  1e30f,
                             -std::numeric_limits<float>::infinity(),  0.5f,
                             std::numeric_limits<float>::denorm_min(), -1e10f};
      float wild_mimic[19];
      for (int i = 0; i < 19; ++i) wild_mimic[i] = i % 4 == 0 ? wild[i % 6] : bent[i];
      floats(wild_mimic, wild);
      break;
    }
    case 4:
      e.header(text_bits | mimic | tone_stage | in_place, -3, 20, 5, -2);
      floats(bent, tone);
      break;
    case 5:
      e.header(text_bits | one_sample, 0, 10, 0, 0);
      floats(identity, tone);
      break;
    default:  // whole rows of interleaved samples, as process_rgb8 walks them
      e.header(text_bits, 3, 24, 4, 2);
      floats(identity, tone);
      break;
  }
  e.samples(static_cast<uint8_t>(variant * 13), colours);
  e.text(text);
  return e.bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <fuzz directory>\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path match_dir = root / "corpus" / "match_phrase_word_fuzzer";
  const fs::path process_dir = root / "corpus" / "process_mimic_data_fuzzer";
  for (const fs::path& dir : {match_dir, process_dir}) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }

  // Recogniser seeds: every phrase alone and between blanks and a delimiter, and the examples.
  int count = 0;
  auto name = [&count](const char* prefix) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s-%03d", prefix, count++);
    return std::string(buffer);
  };
  for (word_category category : all_categories)
    for (const std::string& phrase : phrases_of_category(category)) {
      write_text(match_dir / name("phrase"), phrase);
      write_text(match_dir / name("phrase"), " \t" + phrase + ": rest");
    }
  for (const char* text : example_texts) write_text(match_dir / name("example"), text);

  // Whole calls: the examples and a sentence for every phrase, under the calling variants.
  count = 0;
  std::vector<std::string> texts(std::begin(example_texts), std::end(example_texts));
  for (word_category category : all_categories)
    for (const std::string& phrase : phrases_of_category(category))
      texts.push_back(sentence_with(category, phrase));
  for (size_t i = 0; i < texts.size(); ++i)
    write(process_dir / name("call"), call_with_text(i, texts[i]));
  // The examples again, each running up to an unreadable page without its terminating zero.
  for (size_t i = 0; i < std::size(example_texts); ++i) {
    std::vector<uint8_t> bytes = call_with_text(i, example_texts[i]);
    bytes[0] |= 128;
    write(process_dir / name("call"), bytes);
  }
  // The stages without a text, and a null text pointer.
  for (size_t variant = 0; variant < 7; ++variant) {
    std::vector<uint8_t> bytes = call_with_text(variant, "");
    bytes[0] &= static_cast<uint8_t>(~4);
    write(process_dir / name("call"), bytes);
    bytes[0] |= 4 | 8;
    write(process_dir / name("call"), bytes);
  }

  // The dictionary: every phrase and the delimiters.
  std::ofstream dict(root / "phrase.dict");
  dict << "# Every phrase of the vocabulary, and the word delimiters.\n";
  std::set<std::string> listed;
  for (word_category category : all_categories)
    for (const std::string& phrase : phrases_of_category(category))
      if (!phrase.empty() && listed.insert(phrase).second) dict << '"' << phrase << "\"\n";
  for (const char* delimiter : {" ", ".", ":", "\\x09", "\\x0A", "\\x0D"})
    dict << '"' << delimiter << "\"\n";
  return 0;
}
