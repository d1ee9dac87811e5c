// SPDX-License-Identifier: Apache-2.0
#include "phrase_explanation.h"

#include "explanation_format.h"
#include "phrase_suggestions.h"

namespace colorphrase::tools {

namespace {

struct collector {
  const char* base;
  phrase_explanation* out;
};

// The delimiter the word matcher takes after a phrase.
bool is_word_delimiter(char c) {
  return c == ' ' || c == '.' || c == ':' || c == '\t' || c == '\n' || c == '\r';
}

// The words the turn recognised, as written: the library's matcher run again from the
// sentence's start in the loop's order, which lands on the same words.
sentence_words words_of(const sentence_report& report) {
  sentence_words words;
  const char* at = report.start;
  auto take = [&](word_category category, canonical_word recognised, std::string& into) {
    if (recognised == canonical_word::none) return;
    const char* begin = at;
    while (is_phrase_blank(*begin)) ++begin;
    const char* end = nullptr;
    if (match_phrase_word(category, at, &end) != recognised) return;
    const char* stop = end;
    if (stop > begin && is_word_delimiter(stop[-1])) --stop;
    into.assign(begin, stop);
    at = end;
  };
  take(category_verb, report.verb, words.verb);
  take(category_qualifier, report.qualifier, words.qualifier);
  take(category_color_class, report.color_class, words.color_class);
  take(category_amount, report.amount, words.amount);
  take(category_effect, report.effect, words.effect);
  return words;
}

void record_turn(const sentence_report& report, void* context) {
  auto& into = *static_cast<collector*>(context);
  // A turn that recognised nothing is where reading stops, not a sentence.
  if (report.end == report.start) return;
  sentence_explanation sentence;
  sentence.start = static_cast<size_t>(report.start - into.base);
  sentence.end = static_cast<size_t>(report.end - into.base);
  sentence.text =
      without_trailing_blanks(std::string_view(report.start, report.end - report.start));
  // A stray '.' or ':' reads as an empty qualifier and nothing more: punctuation, not a sentence.
  if (report.verb == canonical_word::none && report.color_class == canonical_word::none &&
      (sentence.text == "." || sentence.text == ":"))
    return;
  sentence.verb = report.verb;
  sentence.qualifier = report.qualifier;
  sentence.color_class = report.color_class;
  sentence.amount = report.amount;
  sentence.effect = report.effect;
  sentence.words = words_of(report);
  if (report.rule != nullptr) {
    sentence.rule_built = true;
    sentence.strength = report.rule->strength;
  } else if (report.color_class == canonical_word::none) {
    sentence.missing = category_color_class;
  } else if (report.amount == canonical_word::none) {
    sentence.missing = category_amount;
  } else {
    sentence.missing = category_effect;
  }
  into.out->sentences.push_back(std::move(sentence));
}

// What the loop would have taken at `offset`, given the sentence that ended there (if any).
std::vector<word_category> expected_at(const phrase_explanation& explanation, size_t offset) {
  const sentence_explanation* previous = nullptr;
  for (const auto& sentence : explanation.sentences)
    if (sentence.end == offset && sentence.missing) previous = &sentence;
  if (previous == nullptr) return {category_verb, category_qualifier, category_color_class};
  switch (*previous->missing) {
    case category_color_class:
      if (previous->qualifier == canonical_word::none)
        return {category_color_class, category_qualifier};
      return {category_color_class};
    case category_amount:
      return {category_amount};
    default:
      return {category_effect};
  }
}

}  // namespace

const char* category_name(word_category category) {
  switch (category) {
    case category_qualifier:
      return "qualifier";
    case category_color_class:
      return "colour class";
    case category_amount:
      return "amount";
    case category_effect:
      return "effect";
    case category_verb:
      return "verb";
  }
  return "word";
}

std::string category_with_article(word_category category) {
  const bool vowel = category == category_amount || category == category_effect;
  return std::string(vowel ? "an " : "a ") + category_name(category);
}

std::string without_trailing_blanks(std::string_view text) {
  while (!text.empty() && is_phrase_blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

bool phrase_explanation::ok() const {
  if (!fully_read) return false;
  for (const auto& sentence : sentences)
    if (!sentence.rule_built) return false;
  return true;
}

phrase_explanation explain_phrase(const std::string& text) {
  phrase_explanation explanation;
  explanation.text = text;
  // The library reads up to the first zero byte, as a host's C string would end there.
  const std::string& own = explanation.text;
  const char* base = own.c_str();
  const char* host = base;
  collector into{base, &explanation};
  rule_list* rules = read_phrase_rules(host, record_turn, &into);
  for (const auto& sentence : explanation.sentences)
    if (sentence.rule_built) ++explanation.rule_count;
  release_rule_list(rules);

  explanation.fully_read = host == nullptr;
  std::optional<size_t> caret;
  if (!explanation.fully_read) {
    explanation.stop_offset = static_cast<size_t>(host - base);
    caret = explanation.stop_offset;
  } else {
    for (const auto& sentence : explanation.sentences)
      if (!sentence.rule_built) {
        caret = sentence.end;
        break;
      }
  }
  if (caret) {
    // Past the blanks, where the word the loop looked at begins.
    size_t at = *caret;
    while (at < own.size() && is_phrase_blank(own[at])) ++at;
    explanation.expected = expected_at(explanation, *caret);
    explanation.caret_lines = caret_display(own, at);
    explanation.suggestions = suggest_rewrites(own, at, explanation.expected);
    if (explanation.stop_offset) explanation.stop_offset = at;
  }
  return explanation;
}

}  // namespace colorphrase::tools
