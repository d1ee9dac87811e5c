// SPDX-License-Identifier: Apache-2.0
#include "assistant/text_words.h"

#include "ascii_case.h"
#include "assistant/assistant_tables.h"
#include "assistant/edit_distance.h"
#include "assistant/word_terms.h"
#include "common/terminal_text.h"

namespace colorphrase::tools::assistant {

namespace {

// Takes an unsigned char because a signed one would make bytes from 0x80 up negative and fail the
// last test. Those bytes count as word bytes so that a UTF-8 letter is not cut in the middle.
bool is_word_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '\'' || c >= 0x80;
}

// These bytes cut wherever they stand, so "1.5" becomes the chunks "1" and "5". A comma is not
// among them and reaches tokenize.
bool ends_sentence(char c) { return c == '.' || c == '!' || c == '?' || c == ';' || c == ':'; }

// One edit up to six letters ("les", "vivd", "mroe"), two from seven ("satured"); the first
// letter is always kept, since a word that starts otherwise is more often another word.
size_t allowed_distance(size_t length) { return length < 3 ? 0 : length < 7 ? 1 : 2; }

}  // namespace

// Messages that quote the user's text go through terminal_safe here, before they are stored as a
// reason or problem.
std::string quoted(std::string_view text) { return "\"" + terminal_safe(text) + "\""; }

// A change equal in all three strings is listed once, at its first place: a phrase in double
// quotes gives one entry, not two. The list therefore doesn't count edits.
void change_list::add(std::string from, std::string to, std::string reason) {
  rewrite_change change{std::move(from), std::move(to), std::move(reason)};
  for (const auto& known : changes_)
    if (known.from == change.from && known.to == change.to && known.reason == change.reason) return;
  changes_.push_back(std::move(change));
}

// Runs one step past the end so that the last piece is closed too, with terminator 0. "a;b" gives
// [0,1) with ';' and [2,3) with 0; an empty text gives one empty chunk.
std::vector<chunk> split_chunks(const std::string& text) {
  std::vector<chunk> out;
  size_t begin = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !ends_sentence(text[i])) continue;
    const char terminator = i < text.size() ? text[i] : 0;
    out.push_back({begin, i, terminator, i < text.size() ? i + 1 : i});
    begin = i + 1;
  }
  return out;
}

// Offsets in the tokens refer to the whole text, not to the chunk. A character that can't be read
// does not stop the scan: it becomes a token with its problem filled in, for later steps to see.
std::vector<token> tokenize(const std::string& text, const chunk& c, change_list& changes) {
  std::vector<token> out;
  for (size_t i = c.begin; i < c.end;) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    // A no-break space, as pasted text holds, is a blank like the library's.
    if (byte == 0xC2 && i + 1 < c.end && static_cast<unsigned char>(text[i + 1]) == 0xA0) {
      i += 2;
      continue;
    }
    // Straight and curly double quotes around a phrase.
    if (byte == '"') {
      changes.add("\"", "", "quotes are not part of a phrase");
      ++i;
      continue;
    }
    if (byte == 0xE2 && i + 2 < c.end && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) == 0x9C ||
         static_cast<unsigned char>(text[i + 2]) == 0x9D)) {
      changes.add(text.substr(i, 3), "", "quotes are not part of a phrase");
      i += 3;
      continue;
    }
    if (byte == ',') {
      out.push_back({i, i + 1, ",", ",", {}});
      ++i;
      continue;
    }
    // Control bytes below the space are dropped as blanks too, without a change being listed.
    if (byte <= ' ') {
      ++i;
      continue;
    }
    // "&" and "+" join two requests as "and" does.
    if (byte == '&' || byte == '+') {
      out.push_back({i, i + 1, text.substr(i, 1), text.substr(i, 1), {}});
      ++i;
      continue;
    }
    if (!is_word_byte(byte)) {
      out.push_back({i, i + 1, text.substr(i, 1), text.substr(i, 1),
                     "the character " + quoted(text.substr(i, 1)) + " is not understood"});
      ++i;
      continue;
    }
    // Both bytes of a no-break space are 0x80 or above and would pass as word bytes, so the loop
    // must stop in front of that pair or two words would run together.
    size_t end = i;
    while (end < c.end && is_word_byte(static_cast<unsigned char>(text[end])) &&
           !(static_cast<unsigned char>(text[end]) == 0xC2 && end + 1 < c.end &&
             static_cast<unsigned char>(text[end + 1]) == 0xA0))
      ++end;
    std::string original = text.substr(i, end - i);
    // A quote mark at either end of a word is no part of it.
    while (!original.empty() && original.front() == '\'') {
      changes.add("'", "", "quotes are not part of a phrase");
      original.erase(0, 1);
      // Moves the start along with the erased quote so the offsets still fit: 'reds' at offset 0
      // gives a token from 1 to 5. An apostrophe inside a word, as in "don't", stays.
      ++i;
    }
    while (!original.empty() && original.back() == '\'') {
      changes.add("'", "", "quotes are not part of a phrase");
      original.pop_back();
    }
    // A lone quote mark leaves nothing behind and makes no token, so correct_words can take the
    // first letter of each word.
    if (!original.empty())
      out.push_back({i, i + original.size(), original, ascii_lower(original), {}});
    i = end;
  }
  return out;
}

// Only `word` is corrected; `original` keeps what the user typed, for the change list and the
// messages. A word that can't be settled gets a problem and the loop goes on.
void correct_words(std::vector<token>& tokens, change_list& changes) {
  for (token& t : tokens) {
    if (t.word == "," || !t.problem.empty()) continue;
    for (const spelling& s : spellings())
      if (t.word == s.said) {
        changes.add(t.original, s.write, "American spelling");
        t.word = s.write;
      }
    if (is_known_word(t.word)) continue;
    // The length is in bytes, so a letter outside ASCII counts as two or more.
    const size_t allowed = allowed_distance(t.word.size());
    if (allowed == 0) {
      t.problem = quoted(t.original) + " is not understood";
      continue;
    }
    // Starts one above the limit. For a four-letter word the limit is 1 and best is 2: a known
    // word at distance 2 equals best but is not collected, and one at distance 1 clears the list
    // and starts it anew.
    size_t best = allowed + 1;
    std::vector<std::string_view> nearest;
    for (std::string_view known : known_words()) {
      if (known.front() != t.word.front()) continue;
      const size_t distance = edit_distance(t.word, known);
      if (distance < best) {
        best = distance;
        nearest.clear();
      }
      if (distance == best && distance <= allowed) nearest.push_back(known);
    }
    // Only a single nearest word is accepted. On a tie the word is left alone and the message
    // names the first two candidates, even if there are more.
    if (nearest.size() != 1) {
      t.problem = nearest.empty() ? quoted(t.original) + " is not understood"
                                  : quoted(t.original) + " could be " + quoted(nearest[0]) +
                                        " or " + quoted(nearest[1]);
      continue;
    }
    changes.add(t.original, std::string(nearest[0]), "spelling: the nearest known word");
    t.word = nearest[0];
  }
}

}  // namespace colorphrase::tools::assistant
