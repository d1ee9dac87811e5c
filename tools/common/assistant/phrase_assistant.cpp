// SPDX-License-Identifier: Apache-2.0
#include "assistant/phrase_assistant.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "assistant/clause_reader.h"
#include "assistant/text_words.h"
#include "common/core_interface.h"

namespace colorphrase::tools {

using namespace assistant;

namespace {

// Longer texts are not worth a rewrite by hand; this keeps the work bounded.
constexpr size_t longest_text = size_t{64} * 1024;

// The rule a written sentence stands for, each piece matched whole in its own category.
std::optional<read_rule> intended_rule(const sentence& s) {
  // A piece counts only if the match runs to its last character; a word that matches just the
  // front of the piece gives none, so leftover letters can't slip through.
  auto whole = [](word_category category, const std::string& piece) {
    const char* end = nullptr;
    const canonical_word word = match_phrase_word(category, piece.c_str(), &end);
    return end == piece.c_str() + piece.size() ? word : canonical_word::none;
  };
  // An empty qualifier becomes "all", the same value record_rule stores for a sentence without
  // one, so the two sides compare equal. The strength stays 0 because same_words does not look at
  // it.
  read_rule rule{s.qualifier.empty() ? canonical_word::all : whole(category_qualifier, s.qualifier),
                 whole(category_color_class, s.color_class), whole(category_amount, s.amount),
                 whole(category_effect, s.effect), 0.0f};
  // One unmatched piece voids the whole rule; the caller then gives up on the text instead of
  // writing a sentence with a hole in it.
  if (rule.qualifier == canonical_word::none || rule.color_class == canonical_word::none ||
      rule.amount == canonical_word::none || rule.effect == canonical_word::none)
    return std::nullopt;
  return rule;
}

// Strength is left out on purpose: intended_rule fills in 0, while rules read by the library carry
// their real strength, so the defaulted operator== would fail here.
bool same_words(const read_rule& a, const read_rule& b) {
  return a.qualifier == b.qualifier && a.color_class == b.color_class && a.amount == b.amount &&
         a.effect == b.effect;
}

// Leaves text and changes empty, so changes collected before a failure never reach the caller.
phrase_rewrite none_found(std::string reason) {
  phrase_rewrite out;
  out.outcome = rewrite_outcome::not_found;
  out.reason = std::move(reason);
  return out;
}

}  // namespace

phrase_rewrite rewrite_phrase(std::string_view said) {
  // This has to come first: read_with_library cuts the text at the first zero byte and would judge
  // only the part before it.
  if (said.find('\0') != std::string_view::npos)
    return none_found("the text holds a zero byte, where the library stops reading");
  if (read_with_library(said).understood) {
    phrase_rewrite out;
    out.outcome = rewrite_outcome::already_understood;
    return out;
  }
  // Checked after the library's own reading, so the limit of 65536 bytes applies only to texts
  // that would need a rewrite.
  if (said.size() > longest_text) return none_found("the text is too long for the assistant");

  const std::string text(said);
  change_list changes;
  std::string rewritten;
  // Collects the expected rules in text order, from kept and rewritten chunks alike, for the
  // comparison at the end.
  std::vector<read_rule> intended;
  const std::vector<chunk> chunks = split_chunks(text);
  // Counted ahead of the main loop because read_sentences needs to know whether its chunk is the
  // only one. Blank chunks don't count: "Reds warmer. " splits in two but says one sentence.
  size_t sentences_said = 0;
  for (const chunk& c : chunks)
    if (text.find_first_not_of(" \t\r\n", c.begin) < c.end) ++sentences_said;
  for (const chunk& c : chunks) {
    // What stands between two chunks (blanks, line ends) is kept as it is.
    const std::string words = text.substr(c.begin, c.end - c.begin);
    const std::string lead = words.substr(0, words.find_first_not_of(" \t\r\n"));
    const bool blank = words.find_first_not_of(" \t\r\n") == std::string::npos;
    if (blank) {
      // Stray punctuation between sentences.
      if (c.terminator != 0)
        changes.add(std::string(1, c.terminator), "", "stray punctuation left out");
      rewritten += words;
      continue;
    }
    // Only ':' survives as written; '!', '?', ';' and a missing terminator all become a full stop.
    const char* terminator = c.terminator == ':' ? ":" : ".";
    if (c.terminator == '!' || c.terminator == '?')
      changes.add(std::string(1, c.terminator), ".", "a sentence ends with a full stop");
    if (c.terminator == ';') changes.add(";", ".", "two clauses become two sentences");

    // A chunk the library understands as it stands is kept as written.
    const library_reading alone = read_with_library(words + terminator);
    if (alone.understood && !alone.rules.empty()) {
      rewritten += words;
      // At the end of the text a missing terminator stays missing, although the chunk was tried
      // with a full stop added.
      if (c.terminator != 0) rewritten += terminator;
      intended.insert(intended.end(), alone.rules.begin(), alone.rules.end());
      continue;
    }
    // The order matters: tokenize lowers the case and marks odd characters, correct_words then
    // fixes spelling in place, and read_sentences sees the result.
    std::vector<token> words_read = tokenize(text, c, changes);
    correct_words(words_read, changes);
    auto result = read_sentences(text, words_read, sentences_said == 1, changes);
    // One unreadable chunk ends the whole rewrite; a partly rewritten text is never returned.
    if (auto* f = std::get_if<failure>(&result)) return none_found(f->reason);
    const auto& sentences = std::get<std::vector<sentence>>(result);
    rewritten += lead;
    for (size_t i = 0; i < sentences.size(); ++i) {
      const auto rule = intended_rule(sentences[i]);
      if (!rule)
        return none_found("the rewrite " + quoted(sentences[i].text()) +
                          " is not in the vocabulary");
      intended.push_back(*rule);
      rewritten += (i ? " " : "") + sentences[i].text();
    }
  }
  // The library is the judge: the rewrite must read as exactly the rules meant.
  const library_reading check = read_with_library(rewritten);
  // Each sentence was judged alone so far; this reads the joined text again. Count and order must
  // match, and a text of nothing but punctuation fails here because it intends no rule.
  bool same = check.understood && check.rules.size() == intended.size() && !intended.empty();
  for (size_t i = 0; same && i < intended.size(); ++i)
    same = same_words(check.rules[i], intended[i]);
  if (!same) return none_found("no rewrite reads as what the text asks for");

  phrase_rewrite out;
  out.outcome = rewrite_outcome::rewritten;
  out.text = std::move(rewritten);
  out.changes = changes.take();
  return out;
}

}  // namespace colorphrase::tools
