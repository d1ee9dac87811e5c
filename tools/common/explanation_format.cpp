// SPDX-License-Identifier: Apache-2.0
#include "explanation_format.h"

#include <charconv>
#include <string_view>

#include "assistant/phrase_assistant.h"
#include "json_writer.h"
#include "terminal_text.h"
#include "utf8.h"

namespace colorphrase::tools {

namespace {

// A word whose description has no text gives an empty string; building a std::string from a null
// pointer would be undefined.
std::string word_text(canonical_word word) {
  const char* text = describe_word(word).text;
  return text != nullptr ? text : "";
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The phrase's own words, with the canonical word beside them where it reads differently:
// `"vivid" (vibrant)`.
std::string shown_word(const std::string& words, canonical_word word) {
  const std::string canonical = word_text(word);
  // Empty `words` means no wording of the phrase's own was recorded, so the canonical word stands
  // alone, as it does when both are the same.
  if (words.empty() || words == canonical) return quoted(canonical);
  return quoted(words) + " (" + canonical + ")";
}

// One line of text per sentence: the qualifier comes first, then whichever of class, amount and
// effect are present, then the strength or the lacking category. When `rule_built` is false,
// `missing` must hold a value, because it is dereferenced without a test.
std::string describe_sentence(const sentence_explanation& s) {
  std::string line;
  if (s.qualifier == canonical_word::none)
    line += "qualifier \"all\" (default)";
  else
    line += "qualifier " + shown_word(s.words.qualifier, s.qualifier);
  if (s.color_class != canonical_word::none)
    line += ", class " + shown_word(s.words.color_class, s.color_class);
  if (s.amount != canonical_word::none) line += ", amount " + shown_word(s.words.amount, s.amount);
  if (s.effect != canonical_word::none) line += ", effect " + shown_word(s.words.effect, s.effect);
  if (s.rule_built)
    line += "; strength " + format_strength(s.strength);
  else
    line += "; no rule: needs " + category_with_article(*s.missing);
  return line;
}

// Joins with commas and a final "or": one category gives "A", two give "A or B", three give "A, B
// or C". An empty list gives an empty string, so the caller tests for that before adding its
// brackets.
std::string expected_list(const std::vector<word_category>& expected) {
  std::string out;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (i > 0) out += i + 1 == expected.size() ? " or " : ", ";
    out += category_with_article(expected[i]);
  }
  return out;
}

// `offset` counts bytes and may equal the text's size, which gives an empty word; beyond that,
// substr throws. An offset that lies on a blank gives an empty word too.
std::string first_word_at(const std::string& text, size_t offset) {
  size_t end = offset;
  while (end < text.size() && !is_phrase_blank(text[end])) ++end;
  return text.substr(offset, end - offset);
}

// Unsafe bytes of the phrase are neutralised by the callers, on the whole text at once.
std::string problems_text(const phrase_explanation& e, const std::string& prefix,
                          bool with_sentences) {
  std::string out;
  // Sentence numbers shown to the user start at 1, whereas the offsets below count from 0.
  for (size_t i = 0; with_sentences && i < e.sentences.size(); ++i) {
    const auto& s = e.sentences[i];
    if (s.rule_built) continue;
    out += prefix + "sentence " + std::to_string(i + 1) + " \"" + s.text +
           "\" built no rule: " + category_with_article(*s.missing) + " is missing\n";
  }
  // Caret lines mark that there is a place to point at. Without them the expected words and the
  // suggestions are left out as well.
  if (e.caret_lines.empty()) return out;
  if (e.stop_offset) {
    const std::string word = first_word_at(e.text, *e.stop_offset);
    out += prefix + "not understood at offset " + std::to_string(*e.stop_offset) + ": \"" + word +
           "\"; reading stopped there";
  } else {
    out += prefix + "a word is missing here";
  }
  if (!e.expected.empty()) out += " (expected " + expected_list(e.expected) + ")";
  out += "\n";
  // Both caret lines get the same indent and no prefix, so that the caret stays under its
  // character.
  for (const auto& line : e.caret_lines) out += "  " + line + "\n";
  for (const auto& s : e.suggestions) {
    out += prefix + "suggestion: ";
    // The case with both strings empty has to be tested first: it is advice with no edit, and the
    // next branch would otherwise print it as leaving out an empty word.
    if (s.replaced.empty() && s.replacement.empty())
      out += s.reason + "\n";
    else if (s.replacement.empty())
      out += "leave out \"" + without_trailing_blanks(s.replaced) + "\" (" + s.reason +
             "): " + s.rewritten + "\n";
    else if (s.replaced.empty())
      out += "insert \"" + without_trailing_blanks(s.replacement) + "\" (" + s.reason +
             "): " + s.rewritten + "\n";
    else
      out += "\"" + s.replaced + "\" -> \"" + s.replacement + "\" (" + s.reason +
             "): " + s.rewritten + "\n";
  }
  return out;
}

// An absent word becomes null rather than an empty string, so a reader of the JSON can tell the
// two apart.
void write_word(json_writer& json, canonical_word word) {
  if (word == canonical_word::none)
    json.null();
  else
    json.string(word_text(word));
}

void write_words(json_writer& json, const std::string& words) {
  if (words.empty())
    json.null();
  else
    json.string(words);
}

// The same keys are written for each sentence, with null for what is absent, so a reader need not
// test whether a key exists.
void write_sentence(json_writer& json, const sentence_explanation& s) {
  json.begin_object(json_writer::layout::one_line);
  json.key("start");
  json.number(s.start);
  json.key("end");
  json.number(s.end);
  json.key("text");
  json.string(s.text);
  json.key("verb");
  write_word(json, s.verb);
  // Without a qualifier of its own a sentence concerns all colours.
  json.key("qualifier");
  write_word(json, s.qualifier == canonical_word::none ? canonical_word::all : s.qualifier);
  json.key("qualifier_given");
  // Tells the two uses of "all" apart: false means it was filled in as the default on the line
  // above, true means the sentence has a qualifier of its own.
  json.boolean(s.qualifier != canonical_word::none);
  json.key("color_class");
  write_word(json, s.color_class);
  json.key("amount");
  write_word(json, s.amount);
  json.key("effect");
  write_word(json, s.effect);
  // The phrase's own words for the canonical ones above.
  json.key("words");
  json.begin_object();
  json.key("verb");
  write_words(json, s.words.verb);
  json.key("qualifier");
  write_words(json, s.words.qualifier);
  json.key("color_class");
  write_words(json, s.words.color_class);
  json.key("amount");
  write_words(json, s.words.amount);
  json.key("effect");
  write_words(json, s.words.effect);
  json.end_object();
  json.key("rule");
  json.boolean(s.rule_built);
  json.key("strength");
  // Without a rule the strength has no meaning, so null is written instead of whatever number the
  // field holds.
  if (s.rule_built)
    json.number(s.strength);
  else
    json.null();
  json.key("missing");
  if (s.missing)
    json.string(category_name(*s.missing));
  else
    json.null();
  json.end_object();
}

// Here an empty `replaced` or `replacement` stays an empty string, not null: empty `replaced`
// means an insertion, empty `replacement` a removal, and both empty a reason without an edit.
void write_suggestion(json_writer& json, const phrase_suggestion& s) {
  json.begin_object(json_writer::layout::one_line);
  json.key("replaced");
  json.string(s.replaced);
  json.key("replacement");
  json.string(s.replacement);
  json.key("reason");
  json.string(s.reason);
  json.key("rewritten");
  json.string(s.rewritten);
  json.end_object();
}

}  // namespace

// Up to six significant digits with no trailing zeros, whatever the locale: 0.5 gives "0.5" and
// 1.0 gives "1". The longest finite result, such as "-3.40282e+38", has 12 characters and fits the
// buffer.
std::string format_strength(float strength) {
  char buffer[32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, strength, std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

// Gives two strings: the line of `text` that holds byte `offset`, as a terminal shows it, and a
// line of spaces ending in a caret below that place.
std::vector<std::string> caret_display(const std::string& text, size_t offset) {
  // The search starts one byte before `offset`, so an offset on a line break belongs to the line
  // which that break ends. In "ab\ncd", offset 2 shows "ab" with the caret after it, and offset 3
  // shows "cd". Offset 0 is forced to line start 0; otherwise a leading break would put the start
  // after the end.
  size_t line_start = text.rfind('\n', offset == 0 ? 0 : offset - 1);
  line_start = (line_start == std::string::npos || offset == 0) ? 0 : line_start + 1;
  size_t line_end = text.find('\n', offset);
  if (line_end == std::string::npos) line_end = text.size();
  const std::string_view line_text(text.data() + line_start, line_end - line_start);

  // Each character as shown, so that the caret and the cut count what the terminal shows.
  struct shown {
    std::string text;
    size_t columns;
  };
  std::vector<shown> characters;
  size_t column = 0;
  for (size_t at = 0; at < line_text.size();) {
    shown c{"", 1};
    size_t length = 1;
    // A carriage return is dropped and takes no column, since printing it would move the cursor
    // back to the start of the line.
    if (line_text[at] == '\r') {
      at += length;
      continue;
    }
    // A tab is shown as one space of one column, because its real width depends on where the
    // terminal's tab stops fall.
    if (line_text[at] == '\t')
      c.text = " ";
    else
      length = append_terminal_safe(c.text, line_text, at, c.columns);
    // Only characters that start before `offset` move the caret, and they count by columns shown,
    // not by bytes.
    if (line_start + at < offset) column += c.columns;
    characters.push_back(std::move(c));
    at += length;
  }

  constexpr size_t window = 100;
  std::string line;
  size_t first = 0;
  // Cutting starts when the caret is beyond column 80, and only the front is cut; the text after
  // the caret is kept whole. With one-column characters and the caret at 100, 40 are dropped and
  // the caret moves to 100 - 40 + 3 = 63, the 3 being the dots. Subtracting what was really
  // dropped keeps the caret right when a wider character overshoots the 40.
  if (column > window - 20) {
    // Keep the caret visible: drop whole characters from the front.
    size_t dropped = 0;
    while (first < characters.size() && dropped < column - (window - 40))
      dropped += characters[first++].columns;
    line = "...";
    column = column - dropped + 3;
  }
  for (size_t i = first; i < characters.size(); ++i) line += characters[i].text;
  return {line, std::string(column, ' ') + "^"};
}

std::string format_problems_text(const phrase_explanation& e, const std::string& prefix) {
  return terminal_safe(problems_text(e, prefix, true));
}

std::string format_explanation_text(const phrase_explanation& e) {
  std::string out;
  // If reading stopped before the first sentence was complete, this line is withheld and the
  // problem text below explains the empty list.
  if (e.sentences.empty() && e.fully_read) out += "the text holds no sentence\n";
  for (size_t i = 0; i < e.sentences.size(); ++i) {
    const auto& s = e.sentences[i];
    out += std::to_string(i + 1) + ". \"" + s.text + "\": " + describe_sentence(s) + "\n";
  }
  // The sentence lines above already say which word each one lacks.
  out += problems_text(e, "", false);
  out += summarize_explanation(e) + "\n";
  return terminal_safe(out);
}

// The phrase's strings go to the writer without terminal_safe, unlike in the text forms; only the
// caret lines hold text already changed for display.
std::string format_explanation_json(const phrase_explanation& e) {
  json_writer json;
  json.begin_object();
  json.key("text");
  json.string(e.text);
  json.key("ok");
  json.boolean(e.ok());
  json.key("fully_read");
  json.boolean(e.fully_read);
  json.key("rule_count");
  json.number(e.rule_count);
  json.key("stop_offset");
  if (e.stop_offset)
    json.number(*e.stop_offset);
  else
    json.null();
  json.key("sentences");
  json.begin_array();
  for (const auto& s : e.sentences) write_sentence(json, s);
  json.end_array();
  json.key("expected");
  json.begin_array(json_writer::layout::one_line);
  for (word_category c : e.expected) json.string(category_name(c));
  json.end_array();
  json.key("caret");
  json.begin_array(json_writer::layout::one_line);
  for (const auto& line : e.caret_lines) json.string(line);
  json.end_array();
  json.key("suggestions");
  json.begin_array();
  for (const auto& s : e.suggestions) write_suggestion(json, s);
  json.end_array();
  // Adds its part to the object that is still open, so it must come before end_object. The rewrite
  // is worked out here from the text, not taken from the explanation.
  write_rewrite_json(json, rewrite_phrase(e.text));
  json.end_object();
  return json.finish();
}

// A single line, such as "2 rules, 1 sentence without a rule". A stop adds where it happened; "all
// understood" is added only with no stop and no sentence lacking a rule.
std::string summarize_explanation(const phrase_explanation& e) {
  std::string out = std::to_string(e.rule_count) + (e.rule_count == 1 ? " rule" : " rules");
  size_t broken = 0;
  for (const auto& s : e.sentences)
    if (!s.rule_built) ++broken;
  if (broken > 0)
    out += ", " + std::to_string(broken) + (broken == 1 ? " sentence" : " sentences") +
           " without a rule";
  if (e.stop_offset) {
    std::string_view rest = std::string_view(e.text).substr(*e.stop_offset);
    // Keeps the summary on one line. The dots added below therefore tell of a cut within this
    // line, not of further lines.
    rest = rest.substr(0, rest.find_first_of("\r\n"));
    // At most 24 bytes, cut between characters.
    size_t shown = 0;
    while (shown < rest.size()) {
      // With 23 bytes taken, a two-byte character would make 25, so the loop stops at 23 and does
      // not split it.
      const size_t next = shown + decode_utf8(rest, shown).length;
      if (next > 24) break;
      shown = next;
    }
    const bool cut = shown < rest.size();
    out += "; stopped at offset " + std::to_string(*e.stop_offset) + ": \"" +
           std::string(rest.substr(0, shown)) + (cut ? "...\"" : "\"");
  } else if (broken == 0) {
    out += "; all understood";
    // The library passes over every byte from 128 up as a blank: say so, or a word in another
    // script would seem read.
    size_t passed = 0;
    // Steps by whole characters, so one of three bytes counts once, not three times.
    for (size_t at = 0; at < e.text.size(); at += decode_utf8(e.text, at).length)
      if (static_cast<unsigned char>(e.text[at]) >= 0x80) ++passed;
    if (passed > 0)
      out += " (" + std::to_string(passed) + (passed == 1 ? " character" : " characters") +
             " beyond ASCII passed over as blanks)";
  }
  return terminal_safe(out);
}

}  // namespace colorphrase::tools
