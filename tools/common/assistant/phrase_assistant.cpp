#include "assistant/phrase_assistant.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "assistant/assistant_tables.h"
#include "assistant/edit_distance.h"
#include "assistant/word_terms.h"
#include "common/core_interface.h"
#include "common/json_writer.h"
#include "common/terminal_text.h"

namespace colorphrase::tools {

using namespace assistant;

namespace {

// Longer texts are not worth a rewrite by hand; this keeps the work bounded.
constexpr size_t longest_text = size_t{64} * 1024;

// ---- Reading a text with the library ----------------------------------------------------------

struct reading_context {
  library_reading* out;
  bool broken = false;
};

void record_rule(const sentence_report& report, void* context) {
  auto& into = *static_cast<reading_context*>(context);
  if (report.rule != nullptr) {
    const canonical_word qualifier =
        report.qualifier == canonical_word::none ? canonical_word::all : report.qualifier;
    into.out->rules.push_back(
        {qualifier, report.color_class, report.amount, report.effect, report.rule->strength});
    return;
  }
  // A stray '.' or ':' reads as an empty qualifier and nothing more: punctuation, not a sentence.
  const bool punctuation =
      report.verb == canonical_word::none && report.color_class == canonical_word::none &&
      report.end == report.start + 1 && (*report.start == '.' || *report.start == ':');
  if (!punctuation) into.broken = true;
}

// ---- The text as the assistant reads it ---------------------------------------------------------

struct token {
  size_t begin, end;     // bytes of the original text
  std::string original;  // as written
  std::string word;      // lower case, American spelling, typo corrected; "," for a comma
};

struct failure {
  std::string reason;
};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Shown in a reason: printable ASCII as it is, anything else as '?'.
std::string printable(std::string_view text) {
  std::string out;
  for (char c : text) out += (c >= 32 && c < 127) ? c : '?';
  return out;
}

std::string quoted(std::string_view text) { return "\"" + printable(text) + "\""; }

bool is_word_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '\'' || c >= 0x80;
}

bool ends_sentence(char c) { return c == '.' || c == '!' || c == '?' || c == ';' || c == ':'; }

// One edit up to six letters ("les", "vivd", "mroe"), two from seven ("satured"); the first
// letter is always kept, since a word that starts otherwise is more often another word.
size_t allowed_distance(size_t length) { return length < 3 ? 0 : length < 7 ? 1 : 2; }

class change_list {
 public:
  void add(std::string from, std::string to, std::string reason) {
    rewrite_change change{std::move(from), std::move(to), std::move(reason)};
    for (const auto& known : changes_)
      if (known.from == change.from && known.to == change.to && known.reason == change.reason)
        return;
    changes_.push_back(std::move(change));
  }
  std::vector<rewrite_change> take() { return std::move(changes_); }

 private:
  std::vector<rewrite_change> changes_;
};

// ---- One chunk: the text up to a full stop, '!', '?', ';' or ':' --------------------------------

// A sentence to write: each piece is a phrase of the vocabulary.
struct sentence {
  std::string verb, qualifier, color_class, amount, effect;
  std::string text() const {
    std::string out = verb + " ";
    if (!qualifier.empty()) out += qualifier + " ";
    return out + color_class + " " + amount + " " + effect + ".";
  }
};

// What a clause names: the colours, and what to do to them.
struct clause {
  std::string qualifier;
  bool qualifier_said = false;  // by a qualifier word, not brought by a class noun
  std::string color_class;
  int direction = 0;
  std::string degree;
  bool completely = false;
  std::string effect;
  bool whole_image_allowed = false;  // an effect verb or noun may stand without a class
  bool verb_first = false;           // the effect came before the class ("brighten the shadows")
  bool said_it = false;              // the class is "it"
  bool effect_is_noun = false;       // "contrast": which way only a direction can say
  const token* verb = nullptr;
  size_t begin = 0, end = 0;  // bytes of the original text, separator included

  bool names_action() const {
    return direction != 0 || !degree.empty() || completely || !effect.empty();
  }
  bool empty() const { return color_class.empty() && qualifier.empty() && !names_action(); }
};

struct matched_term {
  const term* t;
  size_t first, count;  // tokens
};

class chunk_reader {
 public:
  // `alone`: the chunk is the text's only sentence.
  chunk_reader(const std::string& text, change_list& changes, bool alone)
      : text_(text), changes_(changes), alone_(alone) {}

  // The sentences for the words of one chunk, or why there are none.
  std::variant<std::vector<sentence>, failure> read(const std::vector<token>& tokens) {
    tokens_ = &tokens;
    try {
      record_case();
      const std::vector<matched_term> terms = match_terms();
      return combine(split_parts(terms));
    } catch (const failure& f) {
      return f;
    }
  }

 private:
  std::string span(size_t first, size_t count) const {
    const auto& t = *tokens_;
    return text_.substr(t[first].begin, t[first + count - 1].end - t[first].begin);
  }

  void record_case() {
    std::string from, to;
    for (const token& t : *tokens_) {
      const std::string lowered = lower(t.original);
      if (lowered == t.original || t.original == "Make") continue;
      // A capital that only opens the sentence is no change worth listing.
      if (&t == &tokens_->front() && lower(t.original.substr(1)) == t.original.substr(1)) continue;
      // Words left out are listed as such.
      if (const term* known = lookup_term(t.word);
          known != nullptr &&
          (known->kind == term_kind::filler || known->kind == term_kind::preposition))
        continue;
      from += (from.empty() ? "" : " ") + t.original;
      to += (to.empty() ? "" : " ") + lowered;
    }
    if (!from.empty())
      changes_.add(from, to, "capitals lowered: phrases are written in lower case");
  }

  // The longest term at each position; a comma is a separator of its own.
  std::vector<matched_term> match_terms() {
    const auto& t = *tokens_;
    std::vector<matched_term> out;
    static const term comma{",", term_kind::separator};
    for (size_t i = 0; i < t.size();) {
      if (t[i].word == ",") {
        out.push_back({&comma, i, 1});
        ++i;
        continue;
      }
      std::vector<std::string_view> words;
      for (size_t j = i; j < t.size() && t[j].word != ","; ++j) words.push_back(t[j].word);
      const auto found = longest_term(words);
      if (!found) throw failure{quoted(t[i].original) + " is not understood"};
      out.push_back({found->t, i, found->count});
      i += found->count;
    }
    return out;
  }

  std::vector<std::vector<matched_term>> split_parts(const std::vector<matched_term>& terms) {
    std::vector<std::vector<matched_term>> parts(1);
    for (const matched_term& m : terms) {
      // "make" opens a clause of its own, as in a file of sentences without full stops.
      const bool opens = m.t->kind == term_kind::separator ||
                         (m.t->kind == term_kind::make && !parts.back().empty());
      if (opens)
        parts.emplace_back().push_back(m);
      else
        parts.back().push_back(m);
    }
    return parts;
  }

  static bool is_class_like(const matched_term* m) {
    return m != nullptr && (m->t->kind == term_kind::color_class ||
                            m->t->kind == term_kind::color_name || m->t->kind == term_kind::except);
  }
  static bool is_effect_like(const matched_term* m) {
    if (m == nullptr) return false;
    const term_kind k = m->t->kind;
    return k == term_kind::effect || k == term_kind::shared_word || k == term_kind::color_name ||
           k == term_kind::comparative;
  }

  void set_effect(clause& c, const matched_term& m, const char* effect) {
    if (!c.effect.empty())
      throw failure{"two effects in one clause (" + quoted(c.effect) + " and " +
                    quoted(span(m.first, m.count)) + "): which one is meant is unclear"};
    c.effect = effect;
  }

  void set_direction(clause& c, int direction, const matched_term& m) {
    if (c.direction != 0 && c.direction != direction)
      throw failure{quoted(span(m.first, m.count)) + " asks for both more and less"};
    c.direction = direction;
  }

  void set_class(clause& c, const matched_term& m, const char* color_class, const char* brings) {
    c.verb_first = c.names_action();
    if (!c.color_class.empty())
      throw failure{"two colour classes in one clause (" + quoted(c.color_class) + " and " +
                    quoted(span(m.first, m.count)) + ")"};
    if (brings != nullptr) {
      if (!c.qualifier.empty())
        throw failure{quoted(c.qualifier) + " and " + quoted(span(m.first, m.count)) +
                      " both say which part of the colours is meant"};
      c.qualifier = brings;
    }
    c.color_class = color_class;
  }

  // A term's written form, where it differs from what was said, is a change.
  void note(const matched_term& m, const std::string& to, const char* reason) {
    const std::string from = span(m.first, m.count);
    if (lower(from) == to || reason == nullptr) return;
    changes_.add(from, to, reason);
  }

  clause read_part(const std::vector<matched_term>& part) {
    clause c;
    std::vector<const matched_term*> items;
    for (const matched_term& m : part) {
      if (m.t->kind == term_kind::separator) continue;
      const term_kind k = m.t->kind;
      if (k == term_kind::filler || k == term_kind::preposition) {
        changes_.add(span(m.first, m.count), "", m.t->reason);
        continue;
      }
      items.push_back(&m);
    }
    if (!part.empty()) {
      c.begin = (*tokens_)[part.front().first].begin;
      c.end = (*tokens_)[part.back().first + part.back().count - 1].end;
    }
    bool pending_except = false;
    for (size_t i = 0; i < items.size(); ++i) {
      const matched_term& m = *items[i];
      const term& t = *m.t;
      const matched_term* previous = i > 0 ? items[i - 1] : nullptr;
      const matched_term* next = i + 1 < items.size() ? items[i + 1] : nullptr;
      const std::string said = span(m.first, m.count);
      switch (t.kind) {
        case term_kind::make:
          if (i != 0) throw failure{quoted(said) + " stands in the middle of a clause"};
          c.verb = &(*tokens_)[m.first];
          note(m, "make", t.reason);
          break;
        case term_kind::qualifier:
          if (!c.color_class.empty())
            throw failure{"the qualifier " + quoted(said) + " stands after its colour class"};
          if (!c.qualifier.empty())
            throw failure{"two qualifiers (" + quoted(c.qualifier) + " and " + quoted(said) + ")"};
          c.qualifier = t.write;
          c.qualifier_said = true;
          note(m, t.write, t.reason);
          break;
        case term_kind::shared_word:
          // The grammar's reading: a qualifier just before a class, an effect anywhere else.
          if (c.color_class.empty() && is_class_like(next) && c.qualifier.empty()) {
            c.qualifier = t.alt;
            c.qualifier_said = true;
          } else {
            set_effect(c, m, t.write);
          }
          break;
        case term_kind::color_name: {
          const bool after_amount =
              previous != nullptr &&
              (previous->t->kind == term_kind::direction ||
               previous->t->kind == term_kind::degree || previous->t->kind == term_kind::too ||
               previous->t->kind == term_kind::completely);
          if ((c.color_class.empty() || pending_except) && !after_amount && next != nullptr) {
            note(m, t.alt, "a colour class is written in the plural");
            take_class(c, m, t.alt, nullptr, pending_except);
          } else {
            set_effect(c, m, t.write);
          }
          break;
        }
        case term_kind::color_class:
          // "it" is the whole image only where nothing else could be meant.
          if (std::string_view(t.said) == "it") {
            if (!alone_)
              throw failure{
                  "\"it\" could mean the whole image or colours named before: say "
                  "\"colors\" or the class"};
            c.said_it = true;
          }
          note(m, brought(t), t.reason);
          take_class(c, m, t.write, t.alt, pending_except);
          break;
        case term_kind::except:
          if (previous == nullptr || !((c.color_class == "colors" && c.qualifier.empty()) ||
                                       (c.qualifier == "all" && c.color_class.empty())))
            throw failure{quoted(said) + " follows \"everything\" or \"all colors\" here"};
          c.color_class.clear();
          c.qualifier.clear();
          changes_.add(span(previous->first, m.first + m.count - previous->first),
                       "all colors except", "every colour but the class");
          pending_except = true;
          break;
        case term_kind::all_except:
          if (!c.color_class.empty() || !c.qualifier.empty())
            throw failure{quoted(said) + " stands after the colours it excludes from"};
          note(m, t.write, t.reason);
          pending_except = true;
          break;
        case term_kind::direction:
          if (!c.effect.empty())
            throw failure{quoted(said) +
                          " stands after its effect; write \"more X\" or \"less X\""};
          note(m, t.write, t.reason);
          set_direction(c, t.direction, m);
          if (i == 0) c.whole_image_allowed = said != "more" && said != "less";
          break;
        case term_kind::degree:
          if (!c.degree.empty())
            throw failure{"two amounts (" + quoted(c.degree) + " and " + quoted(said) + ")"};
          note(m, t.write, t.reason);
          c.degree = t.write;
          break;
        case term_kind::completely:
          note(m, t.write, t.reason);
          c.completely = true;
          break;
        case term_kind::effect:
          if (c.color_class.empty() && is_class_like(next)) {
            // "warm the reds": a verb. Any other effect before its class is no qualifier.
            if (t.direction == 0 || i != 0)
              throw failure{quoted(said) +
                            " before a colour class is not a qualifier; the qualifiers are "
                            "light, dark, pale, vivid, brilliant, strong, medium and the like"};
            set_direction(c, t.direction, m);
            changes_.add(said, (t.direction > 0 ? "more " : "less ") + std::string(t.write),
                         "an effect is written \"make ... more X\"");
            c.whole_image_allowed = true;
          } else if (i == 0 && t.direction != 0 && next != nullptr &&
                     next->t->kind == term_kind::particle) {
            set_direction(c, t.direction, m);
            changes_.add(said, (t.direction > 0 ? "more " : "less ") + std::string(t.write),
                         "an effect is written \"make ... more X\"");
            c.whole_image_allowed = true;
          }
          note(m, t.write, t.reason);
          set_effect(c, m, t.write);
          break;
        case term_kind::comparative:
          set_effect(c, m, t.write);
          set_direction(c, t.direction, m);
          if (previous == nullptr || previous->t->kind != term_kind::direction)
            changes_.add(said, std::string("more ") + t.write, t.reason);
          else
            changes_.add(said, t.write, "after \"more\" the effect is written in its plain form");
          break;
        case term_kind::effect_verb:
          set_effect(c, m, t.write);
          set_direction(c, t.direction, m);
          changes_.add(said, (t.direction > 0 ? "more " : "less ") + std::string(t.write),
                       t.reason);
          c.whole_image_allowed = true;
          break;
        case term_kind::effect_noun:
          note(m, t.write, t.reason);
          set_effect(c, m, t.write);
          c.effect_is_noun = true;
          c.whole_image_allowed = true;
          break;
        case term_kind::too:
          if (is_effect_like(next)) {
            set_direction(c, -1, m);
            changes_.add(said, "less", t.reason);
          } else if (next == nullptr) {
            changes_.add(said, "", "not needed: the sentence says it all");
          } else {
            throw failure{quoted(said) + " is not understood here"};
          }
          break;
        case term_kind::linking:
          if (next == nullptr || next->t->kind != term_kind::too)
            throw failure{quoted(said) +
                          " says how the colours are, not how to change them; say "
                          "\"make ... more X\" or \"... too X\""};
          changes_.add(said, "", "\"are too X\" is written \"make ... less X\"");
          break;
        case term_kind::particle:
          // "warm up", "cool down": only where the verb says which way.
          if (previous == nullptr || std::string_view(t.write) != previous->t->said)
            throw failure{quoted(said) + " is not understood here"};
          changes_.add(said, "", "not needed after the effect");
          break;
        case term_kind::unclear:
          throw failure{quoted(said) + " " + t.reason};
        case term_kind::filler:
        case term_kind::preposition:
        case term_kind::separator:
          break;
      }
    }
    if (pending_except) throw failure{"no colour class follows \"except\""};
    return c;
  }

  static std::string brought(const term& t) {
    return t.alt != nullptr ? std::string(t.alt) + " " + t.write : std::string(t.write);
  }

  void take_class(clause& c, const matched_term& m, const char* color_class, const char* brings,
                  bool& pending_except) {
    if (pending_except) {
      if (brings != nullptr)
        throw failure{"every colour except " + quoted(span(m.first, m.count)) +
                      " has no single qualifier"};
      c.qualifier = "all colors except";
      c.qualifier_said = true;
      c.color_class = color_class;
      pending_except = false;
      return;
    }
    set_class(c, m, color_class, brings);
  }

  // `made`: the sentence says "make", so an effect alone reads as "make ... more X".
  std::string amount_of(const clause& c, const std::string& where, bool made) {
    if (c.completely) {
      if (c.direction != 0 || !c.degree.empty())
        throw failure{"\"completely\" takes no \"more\" or \"less\" (" + quoted(where) + ")"};
      return "completely";
    }
    int direction = c.direction;
    if (direction == 0) {
      if (c.effect_is_noun || !made)
        throw failure{"no amount in " + quoted(where) + ": say \"more\" or \"less\""};
      changes_.add("", "more", "an amount is needed before the effect: \"more\"");
      direction = 1;
    }
    return (c.degree.empty() ? "" : c.degree + " ") + (direction > 0 ? "more" : "less");
  }

  std::string verb_for(const clause& c, const token*& first_verb) {
    const token* verb = c.verb != nullptr ? c.verb : first_verb;
    if (first_verb == nullptr) first_verb = verb;
    if (verb == nullptr) {
      changes_.add("", "Make", "a sentence starts with \"Make\"");
      return "Make";
    }
    return verb->original == "Make" ? "Make" : "make";
  }

  // Writes one sentence per target with the action of `c`; returns the sentences' text.
  std::string emit(std::vector<sentence>& out, const std::vector<clause>& targets, const clause& c,
                   const std::string& amount, const token*& first_verb) {
    for (size_t i = 1; i < targets.size(); ++i)
      if (targets.front().qualifier_said && targets[i].qualifier.empty())
        throw failure{quoted(targets.front().qualifier) + " could concern the first item or " +
                      "every item of the list; write the qualifier before each item"};
    std::string written;
    for (const clause& target : targets) {
      sentence s{verb_for(c, first_verb), target.qualifier, target.color_class, amount, c.effect};
      written += (written.empty() ? "" : " ") + s.text();
      out.push_back(std::move(s));
    }
    return written;
  }

  std::vector<sentence> combine(const std::vector<std::vector<matched_term>>& parts) {
    std::vector<clause> clauses;
    bool names_class = false, said_it = false;
    size_t classes = 0;
    for (const auto& part : parts) {
      clauses.push_back(read_part(part));
      names_class = names_class || !clauses.back().color_class.empty();
      classes += clauses.back().color_class.empty() ? 0 : 1;
      said_it = said_it || clauses.back().said_it;
    }
    if (said_it && classes > 1)
      throw failure{
          "\"it\" could mean the whole image or colours named beside it: say "
          "\"colors\" or the class"};
    std::vector<sentence> out;
    std::vector<clause> pending;   // list items waiting for their amount and effect
    std::vector<clause> previous;  // the colours of the last clause
    const clause* last_action = nullptr;
    std::string last_amount;
    const token* first_verb = nullptr;
    for (const clause& c : clauses) {
      const std::string said = text_.substr(c.begin, c.end - c.begin);
      if (c.empty()) {
        if (c.verb != nullptr) throw failure{"\"make\" what? no colour class follows it"};
        continue;
      }
      if (!c.names_action()) {
        // "brighten the shadows and highlights": the items after a verb share its effect.
        if (last_action != nullptr && last_action->verb_first && pending.empty() &&
            c.verb == nullptr) {
          const std::string written = emit(out, {c}, *last_action, last_amount, first_verb);
          changes_.add(said, written, "an item of the list takes the effect before it");
          previous.push_back(c);
          continue;
        }
        if (c.verb != nullptr && first_verb == nullptr) first_verb = c.verb;
        pending.push_back(c);
        continue;
      }
      if (c.effect.empty())
        throw failure{"no effect in " + quoted(said) + ": say what to make more or less"};
      if (!c.qualifier.empty() && c.color_class.empty())
        throw failure{"the qualifier " + quoted(c.qualifier) + " has no colour class"};
      std::vector<clause> targets = pending;
      if (!c.color_class.empty()) targets.push_back(c);
      const size_t list_begin = pending.empty() ? c.begin : pending.front().begin;
      pending.clear();
      const char* reason = targets.size() > 1 ? "a list becomes one sentence per item"
                           : out.empty()      ? nullptr
                                              : "a second clause becomes a sentence of its own";
      const bool own_amount = c.direction != 0 || !c.degree.empty() || c.completely;
      std::string amount;
      if (targets.empty()) {
        if (!previous.empty()) {
          targets = previous;
          reason = "a second clause about the same colours becomes a sentence of its own";
          // "less vivid and dark": the amount is shared too.
          if (!own_amount) amount = last_amount;
        } else if (c.whole_image_allowed && c.verb == nullptr && !names_class) {
          clause whole;
          whole.color_class = "colors";
          targets.push_back(whole);
          changes_.add("", "colors", "no colour class named: the whole image");
        } else {
          throw failure{"no colour class in " + quoted(said) +
                        ": say which colours, such as \"reds\" or \"colors\""};
        }
      } else if (!own_amount && last_action != nullptr && last_amount != "more") {
        throw failure{quoted(said) + " has no amount of its own: \"more\" or " +
                      quoted(last_amount) + " could be meant"};
      }
      if (amount.empty()) amount = amount_of(c, said, c.verb != nullptr || first_verb != nullptr);
      const std::string written = emit(out, targets, c, amount, first_verb);
      if (reason != nullptr)
        changes_.add(text_.substr(list_begin, c.end - list_begin), written, reason);
      previous = std::move(targets);
      last_action = &c;
      last_amount = amount;
    }
    if (!pending.empty()) {
      const clause& last = pending.back();
      throw failure{quoted(text_.substr(last.begin, last.end - last.begin)) +
                    " has no amount and effect"};
    }
    return out;
  }

  const std::string& text_;
  change_list& changes_;
  bool alone_;
  const std::vector<token>* tokens_ = nullptr;
};

// ---- The whole text -----------------------------------------------------------------------------

struct chunk {
  size_t begin, end;  // the words, without the terminator
  char terminator;    // '.', '!', '?', ';', ':' or 0 at the end of the text
  size_t after;       // just past the terminator
};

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

// The words of a chunk. Returns a failure for a character no phrase holds.
std::variant<std::vector<token>, failure> tokenize(const std::string& text, const chunk& c,
                                                   change_list& changes) {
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
      out.push_back({i, i + 1, ",", ","});
      ++i;
      continue;
    }
    if (byte <= ' ') {
      ++i;
      continue;
    }
    if (!is_word_byte(byte))
      return failure{"the character " + quoted(text.substr(i, 1)) + " is not understood"};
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
      ++i;
    }
    while (!original.empty() && original.back() == '\'') {
      changes.add("'", "", "quotes are not part of a phrase");
      original.pop_back();
    }
    if (!original.empty()) out.push_back({i, i + original.size(), original, lower(original)});
    i = end;
  }
  return out;
}

// American spelling, then the nearest known word for a word nobody knows.
std::optional<failure> correct_words(std::vector<token>& tokens, change_list& changes) {
  for (token& t : tokens) {
    if (t.word == ",") continue;
    for (const spelling& s : spellings())
      if (t.word == s.said) {
        changes.add(t.original, s.write, "American spelling");
        t.word = s.write;
      }
    if (is_known_word(t.word)) continue;
    const size_t allowed = allowed_distance(t.word.size());
    if (allowed == 0) return failure{quoted(t.original) + " is not understood"};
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
    if (nearest.size() > 1)
      return failure{quoted(t.original) + " could be " + quoted(nearest[0]) + " or " +
                     quoted(nearest[1])};
    if (nearest.empty()) return failure{quoted(t.original) + " is not understood"};
    changes.add(t.original, std::string(nearest[0]), "spelling: the nearest known word");
    t.word = nearest[0];
  }
  return std::nullopt;
}

// The rule a written sentence stands for, each piece matched whole in its own category.
std::optional<read_rule> intended_rule(const sentence& s) {
  auto whole = [](word_category category, const std::string& piece) {
    const char* end = nullptr;
    const canonical_word word = match_phrase_word(category, piece.c_str(), &end);
    return end == piece.c_str() + piece.size() ? word : canonical_word::none;
  };
  read_rule rule{s.qualifier.empty() ? canonical_word::all : whole(category_qualifier, s.qualifier),
                 whole(category_color_class, s.color_class), whole(category_amount, s.amount),
                 whole(category_effect, s.effect), 0.0f};
  if (rule.qualifier == canonical_word::none || rule.color_class == canonical_word::none ||
      rule.amount == canonical_word::none || rule.effect == canonical_word::none)
    return std::nullopt;
  return rule;
}

bool same_words(const read_rule& a, const read_rule& b) {
  return a.qualifier == b.qualifier && a.color_class == b.color_class && a.amount == b.amount &&
         a.effect == b.effect;
}

phrase_rewrite none_found(std::string reason) {
  phrase_rewrite out;
  out.outcome = rewrite_outcome::not_found;
  out.reason = std::move(reason);
  return out;
}

}  // namespace

library_reading read_with_library(std::string_view text) {
  library_reading reading;
  // The library reads up to the first zero byte, as a host's C string would end there.
  const std::string own(text.substr(0, text.find('\0')));
  const char* host = own.c_str();
  reading_context context{&reading};
  rule_list* rules = read_phrase_rules(host, record_rule, &context);
  if (rules == nullptr) return reading;
  release_rule_list(rules);
  reading.understood = host == nullptr && !context.broken;
  return reading;
}

phrase_rewrite rewrite_phrase(std::string_view said) {
  if (said.find('\0') != std::string_view::npos)
    return none_found("the text holds a zero byte, where the library stops reading");
  if (read_with_library(said).understood) {
    phrase_rewrite out;
    out.outcome = rewrite_outcome::already_understood;
    return out;
  }
  if (said.size() > longest_text) return none_found("the text is too long for the assistant");

  const std::string text(said);
  change_list changes;
  std::string rewritten;
  std::vector<read_rule> intended;
  const std::vector<chunk> chunks = split_chunks(text);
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
    const char* terminator = c.terminator == ':' ? ":" : ".";
    if (c.terminator == '!' || c.terminator == '?')
      changes.add(std::string(1, c.terminator), ".", "a sentence ends with a full stop");
    if (c.terminator == ';') changes.add(";", ".", "two clauses become two sentences");

    // A chunk the library understands as it stands is kept as written.
    const library_reading alone = read_with_library(words + terminator);
    if (alone.understood && !alone.rules.empty()) {
      rewritten += words;
      if (c.terminator != 0) rewritten += terminator;
      intended.insert(intended.end(), alone.rules.begin(), alone.rules.end());
      continue;
    }
    auto tokens = tokenize(text, c, changes);
    if (auto* f = std::get_if<failure>(&tokens)) return none_found(f->reason);
    auto& words_read = std::get<std::vector<token>>(tokens);
    if (auto f = correct_words(words_read, changes)) return none_found(f->reason);
    chunk_reader reader(text, changes, sentences_said == 1);
    auto result = reader.read(words_read);
    if (auto* f = std::get_if<failure>(&result)) return none_found(f->reason);
    const auto& sentences = std::get<std::vector<sentence>>(result);
    if (sentences.empty()) {
      rewritten += lead;
      continue;
    }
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

std::string describe_change(const rewrite_change& change) {
  if (change.from.empty()) return "\"" + change.to + "\" added (" + change.reason + ")";
  if (change.to.empty()) return "\"" + change.from + "\" left out (" + change.reason + ")";
  return "\"" + change.from + "\" -> \"" + change.to + "\" (" + change.reason + ")";
}

std::string format_rewrite_text(const phrase_rewrite& rewrite, const std::string& prefix) {
  switch (rewrite.outcome) {
    case rewrite_outcome::already_understood:
      return "";
    case rewrite_outcome::not_found:
      return prefix + "no rewrite: " + rewrite.reason + "\n";
    case rewrite_outcome::rewritten:
      break;
  }
  std::string out = prefix + "rewrite: " + rewrite.text + "\n";
  for (const auto& change : rewrite.changes) out += prefix + "  " + describe_change(change) + "\n";
  return terminal_safe(out);
}

void write_rewrite_json(json_writer& json, const phrase_rewrite& rewrite) {
  json.key("rewrite");
  if (rewrite.found())
    json.string(rewrite.text);
  else
    json.null();
  json.key("rewrite_changes");
  json.begin_array();
  for (const auto& change : rewrite.changes) {
    json.begin_object(json_writer::layout::one_line);
    json.key("from");
    json.string(change.from);
    json.key("to");
    json.string(change.to);
    json.key("reason");
    json.string(change.reason);
    json.end_object();
  }
  json.end_array();
  json.key("rewrite_reason");
  if (rewrite.outcome == rewrite_outcome::not_found)
    json.string(rewrite.reason);
  else
    json.null();
}

}  // namespace colorphrase::tools
