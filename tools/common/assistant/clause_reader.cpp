// SPDX-License-Identifier: Apache-2.0
#include "assistant/clause_reader.h"

#include <algorithm>
#include <string_view>

#include "ascii_case.h"
#include "assistant/assistant_tables.h"
#include "assistant/word_terms.h"

namespace colorphrase::tools::assistant {

namespace {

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
  bool look = false;                 // "the whites look a little blue": a look described, no "too"
  const term* fault = nullptr;  // the effect is the fix of this fault, named the other way ("dim")
  bool negated = false;         // "not X enough", until its "enough"
  std::string too_said;         // "far too", "too much", "not": written as the amount at the end
  const token* verb = nullptr;
  size_t begin = 0, end = 0;  // bytes of the original text, separator included

  // True as soon as any piece of an action is present, even without an effect. combine() uses it
  // to tell a bare list item from a clause that acts, and set_class() to see whether the action
  // came first.
  bool names_action() const {
    return direction != 0 || !degree.empty() || completely || !effect.empty();
  }
  bool empty() const { return color_class.empty() && qualifier.empty() && !names_action(); }
};

// The term pointer is not owned: it points into the vocabulary or at the static comma term.
// `first` and `count` index the chunk's tokens, not bytes.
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
    // Must be set before anything else, since span() and the steps below reach the tokens through
    // it.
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
  // The original text from the first token to the last, with whatever stands between them. `count`
  // must be at least 1, or the index of the last token would fall before `first`.
  std::string span(size_t first, size_t count) const {
    const auto& t = *tokens_;
    return text_.substr(t[first].begin, t[first + count - 1].end - t[first].begin);
  }

  void record_case() {
    std::string from, to;
    // Gathers all lowered words into a single change: "make the Reds more Vivid" gives "Reds
    // Vivid" to "reds vivid". "Make" is exempt because verb_for() keeps its capital.
    for (const token& t : *tokens_) {
      const std::string lowered = ascii_lower(t.original);
      if (lowered == t.original || t.original == "Make") continue;
      // A capital that only opens the sentence is no change worth listing.
      if (&t == &tokens_->front() && ascii_lower(t.original.substr(1)) == t.original.substr(1))
        continue;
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
    // Static because the matched terms keep a pointer to it after this function returns.
    static const term comma{",", term_kind::separator};
    for (size_t i = 0; i < t.size();) {
      if (t[i].word == ",") {
        out.push_back({&comma, i, 1});
        ++i;
        continue;
      }
      std::vector<std::string_view> words;
      // Offers the words up to the next comma, so that no term can reach across one.
      for (size_t j = i; j < t.size() && t[j].word != ","; ++j) words.push_back(t[j].word);
      // A token's own problem is reported before the lookup, so its message wins over the general
      // "is not understood".
      if (!t[i].problem.empty()) throw failure{t[i].problem};
      const auto found = longest_term(words);
      if (!found) throw failure{quoted(t[i].original) + " is not understood"};
      out.push_back({found->t, i, found->count});
      // Steps over the whole match, so the words inside a longer term are not looked up again on
      // their own.
      i += found->count;
    }
    return out;
  }

  // A separator becomes the first item of the part it opens, so "and make" opens two: "make reds
  // darker and make blues lighter" gives [make reds darker], [and], [make blues lighter]. The lone
  // [and] reads as an empty clause, which combine() skips. A "make" at the very start stays in the
  // first part.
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
  // What a problem statement may say is wrong: an effect, its noun, or a fault named the other
  // way round.
  static bool names_effect(const matched_term* m) {
    return is_effect_like(m) || (m != nullptr && (m->t->kind == term_kind::effect_noun ||
                                                  m->t->kind == term_kind::opposite));
  }
  static bool is_fault(const std::string& effect) {
    const auto faults = fault_effects();
    return std::find(faults.begin(), faults.end(), effect) != faults.end();
  }
  // A word that could mean two things stops the rewrite with its own reason.
  void refuse_if_unclear(const matched_term* m) const {
    if (m != nullptr && m->t->kind == term_kind::unclear)
      throw failure{quoted(span(m->first, m->count)) + " " + m->t->reason};
  }

  // One effect per clause. A second would need an amount of its own, so it has to stand in a
  // separate part.
  void set_effect(clause& c, const matched_term& m, const char* effect) {
    if (!c.effect.empty())
      throw failure{"two effects in one clause (" + quoted(c.effect) + " and " +
                    quoted(span(m.first, m.count)) + "): which one is meant is unclear"};
    c.effect = effect;
  }

  // Repeating the same direction is fine, so "more warmer" passes, while "less warmer" meets -1
  // and then +1 and fails.
  void set_direction(clause& c, int direction, const matched_term& m) {
    if (c.direction != 0 && c.direction != direction)
      throw failure{quoted(span(m.first, m.count)) + " asks for both more and less"};
    c.direction = direction;
  }

  void set_class(clause& c, const matched_term& m, const char* color_class, const char* brings) {
    // True for "brighten the shadows", false for "make the shadows brighter". Only in the first
    // case do bare items after the clause share its effect.
    c.verb_first = c.names_action();
    if (!c.color_class.empty())
      throw failure{"two colour classes in one clause (" + quoted(c.color_class) + " and " +
                    quoted(span(m.first, m.count)) + ")"};
    // A class noun may carry a qualifier of its own: "shadows" means "dark colors", so "light
    // shadows" would fill the slot twice and is refused.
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
    // A difference in capitals alone is already listed by record_case(), and a term without a
    // reason is rewritten silently.
    if (ascii_lower(from) == to || reason == nullptr) return;
    changes_.add(from, to, reason);
  }

  // Where the reading of one clause stands: its terms (fillers left out), the one at hand, and
  // whether an "except" still waits for its class.
  struct part_cursor {
    std::vector<const matched_term*> items;
    size_t i = 0;
    bool pending_except = false;

    const matched_term& at() const { return *items[i]; }
    const matched_term* ahead(size_t n) const {
      return i + n < items.size() ? items[i + n] : nullptr;
    }
    const matched_term* next() const { return ahead(1); }
    const matched_term* previous() const { return i > 0 ? items[i - 1] : nullptr; }
  };

  std::string said(const matched_term& m) const { return span(m.first, m.count); }

  clause read_part(const std::vector<matched_term>& part) {
    clause c;
    if (!part.empty()) {
      c.begin = (*tokens_)[part.front().first].begin;
      c.end = (*tokens_)[part.back().first + part.back().count - 1].end;
    }
    part_cursor cursor{meaningful_terms(part)};
    for (; cursor.i < cursor.items.size(); ++cursor.i) read_term(c, cursor);
    if (cursor.pending_except) throw failure{"no colour class follows \"except\""};
    settle_problem(c);
    return c;
  }

  // The terms that carry meaning; the fillers and prepositions left out are changes.
  std::vector<const matched_term*> meaningful_terms(const std::vector<matched_term>& part) {
    std::vector<const matched_term*> items;
    for (const matched_term& m : part) {
      const term_kind k = m.t->kind;
      if (k == term_kind::separator) continue;
      if (k == term_kind::filler || k == term_kind::preposition) {
        changes_.add(said(m), "", m.t->reason);
        continue;
      }
      items.push_back(&m);
    }
    return items;
  }

  // One term of a clause, read by its kind.
  void read_term(clause& c, part_cursor& cursor) {
    const matched_term& m = cursor.at();
    const term& t = *m.t;
    switch (t.kind) {
      case term_kind::make:
        return read_make(c, cursor);
      case term_kind::qualifier:
        return read_qualifier(c, m);
      case term_kind::shared_word:
        return read_shared_word(c, cursor);
      case term_kind::color_name:
        return read_color_name(c, cursor);
      case term_kind::color_class:
        return read_color_class(c, cursor);
      case term_kind::except:
        return read_except(c, cursor);
      case term_kind::all_except:
        return read_all_except(c, cursor);
      case term_kind::direction:
        return read_direction(c, cursor);
      case term_kind::degree:
        return read_degree(c, m);
      case term_kind::completely:
        note(m, t.write, t.reason);
        c.completely = true;
        return;
      case term_kind::effect:
        return read_effect(c, cursor);
      case term_kind::comparative:
        return read_comparative(c, cursor);
      case term_kind::effect_verb:
        return read_effect_verb(c, m);
      case term_kind::effect_noun:
        note(m, t.write, t.reason);
        set_effect(c, m, t.write);
        c.effect_is_noun = true;
        c.whole_image_allowed = true;
        return;
      case term_kind::too:
        return read_too(c, cursor);
      case term_kind::linking:
        return read_linking(c, cursor);
      case term_kind::negation:
        return read_negation(c, cursor);
      case term_kind::enough:
        if (!c.negated) throw failure{quoted(said(m)) + " is not understood here"};
        c.negated = false;
        changes_.add(said(m), "", "\"not X enough\" asks for more X");
        return;
      case term_kind::opposite:
        note(m, t.write, t.reason);
        set_effect(c, m, t.write);
        c.fault = &t;
        return;
      case term_kind::particle:
        return read_particle(cursor);
      case term_kind::unclear:
        throw failure{quoted(said(m)) + " " + t.reason};
      case term_kind::filler:
      case term_kind::preposition:
      case term_kind::separator:
        return;
    }
  }

  void read_make(clause& c, const part_cursor& cursor) {
    const matched_term& m = cursor.at();
    if (cursor.i != 0) throw failure{quoted(said(m)) + " stands in the middle of a clause"};
    c.verb = &(*tokens_)[m.first];
    note(m, "make", m.t->reason);
  }

  void read_qualifier(clause& c, const matched_term& m) {
    if (!c.color_class.empty())
      throw failure{"the qualifier " + quoted(said(m)) + " stands after its colour class"};
    if (!c.qualifier.empty())
      throw failure{"two qualifiers (" + quoted(c.qualifier) + " and " + quoted(said(m)) + ")"};
    c.qualifier = m.t->write;
    c.qualifier_said = true;
    note(m, m.t->write, m.t->reason);
  }

  // The grammar's reading: a qualifier just before a class, an effect anywhere else.
  void read_shared_word(clause& c, const part_cursor& cursor) {
    const term& t = *cursor.at().t;
    if (c.color_class.empty() && is_class_like(cursor.next()) && c.qualifier.empty()) {
      c.qualifier = t.alt;
      c.qualifier_said = true;
    } else {
      set_effect(c, cursor.at(), t.write);
    }
  }

  void read_color_name(clause& c, part_cursor& cursor) {
    const matched_term& m = cursor.at();
    const matched_term* previous = cursor.previous();
    const bool after_amount =
        previous != nullptr &&
        (previous->t->kind == term_kind::direction || previous->t->kind == term_kind::degree ||
         previous->t->kind == term_kind::too || previous->t->kind == term_kind::completely ||
         previous->t->kind == term_kind::linking || previous->t->kind == term_kind::negation);
    if ((c.color_class.empty() || cursor.pending_except) && !after_amount &&
        cursor.next() != nullptr) {
      note(m, m.t->alt, "a colour class is written in the plural");
      take_class(c, m, m.t->alt, nullptr, cursor.pending_except);
    } else {
      set_effect(c, m, m.t->write);
    }
  }

  void read_color_class(clause& c, part_cursor& cursor) {
    const matched_term& m = cursor.at();
    const term& t = *m.t;
    // "it" is the whole image only where nothing else could be meant.
    if (std::string_view(t.said) == "it" || std::string_view(t.said) == "it's") {
      if (!alone_)
        throw failure{
            "\"it\" could mean the whole image or colours named before: say "
            "\"colors\" or the class"};
      c.said_it = true;
    }
    note(m, brought(t), t.reason);
    take_class(c, m, t.write, t.alt, cursor.pending_except);
  }

  void read_except(clause& c, part_cursor& cursor) {
    const matched_term& m = cursor.at();
    const matched_term* previous = cursor.previous();
    if (previous == nullptr || !((c.color_class == "colors" && c.qualifier.empty()) ||
                                 (c.qualifier == "all" && c.color_class.empty())))
      throw failure{quoted(said(m)) + " follows \"everything\" or \"all colors\" here"};
    c.color_class.clear();
    c.qualifier.clear();
    changes_.add(span(previous->first, m.first + m.count - previous->first), "all colors except",
                 "every colour but the class");
    cursor.pending_except = true;
  }

  void read_all_except(clause& c, part_cursor& cursor) {
    const matched_term& m = cursor.at();
    if (!c.color_class.empty() || !c.qualifier.empty())
      throw failure{quoted(said(m)) + " stands after the colours it excludes from"};
    note(m, m.t->write, m.t->reason);
    cursor.pending_except = true;
  }

  void read_direction(clause& c, const part_cursor& cursor) {
    const matched_term& m = cursor.at();
    const std::string word = said(m);
    if (!c.effect.empty())
      throw failure{quoted(word) + " stands after its effect; write \"more X\" or \"less X\""};
    note(m, m.t->write, m.t->reason);
    set_direction(c, m.t->direction, m);
    // "Increase contrast." is about the whole image; "Less dark." may be about colours named
    // in the sentence before.
    const std::string_view plain = m.t->said;
    if (cursor.i == 0 && plain != "more" && plain != "less") c.whole_image_allowed = true;
    // "A lot less yellow": an amount and an effect alone, in a text of one sentence, speak of
    // every colour; among other sentences it may mean the colours named before.
    if (alone_) c.whole_image_allowed = true;
  }

  void read_degree(clause& c, const matched_term& m) {
    if (!c.degree.empty())
      throw failure{"two amounts (" + quoted(c.degree) + " and " + quoted(said(m)) + ")"};
    note(m, m.t->write, m.t->reason);
    c.degree = m.t->write;
  }

  // "more X" for a verb of the effect: "warm the reds", "brighten up".
  void effect_as_more_or_less(clause& c, const matched_term& m) {
    set_direction(c, m.t->direction, m);
    changes_.add(said(m), (m.t->direction > 0 ? "more " : "less ") + std::string(m.t->write),
                 "an effect is written \"make ... more X\"");
    c.whole_image_allowed = true;
  }

  void read_effect(clause& c, const part_cursor& cursor) {
    const matched_term& m = cursor.at();
    const term& t = *m.t;
    const matched_term* next = cursor.next();
    if (c.color_class.empty() && is_class_like(next)) {
      // "warm the reds": a verb. Any other effect before its class is no qualifier.
      if (t.direction == 0 || cursor.i != 0)
        throw failure{quoted(said(m)) +
                      " before a colour class is not a qualifier; the qualifiers are "
                      "light, dark, pale, vivid, brilliant, strong, medium and the like"};
      effect_as_more_or_less(c, m);
    } else if (cursor.i == 0 && t.direction != 0 && next != nullptr &&
               next->t->kind == term_kind::particle) {
      effect_as_more_or_less(c, m);
    }
    note(m, t.write, t.reason);
    set_effect(c, m, t.write);
  }

  void read_comparative(clause& c, const part_cursor& cursor) {
    const matched_term& m = cursor.at();
    const term& t = *m.t;
    set_effect(c, m, t.write);
    set_direction(c, t.direction, m);
    // "Slightly brighter": a comparative alone speaks of the whole image.
    if (alone_) c.whole_image_allowed = true;
    const matched_term* previous = cursor.previous();
    if (previous == nullptr || previous->t->kind != term_kind::direction)
      changes_.add(said(m), std::string("more ") + t.write, t.reason);
    else
      changes_.add(said(m), t.write, "after \"more\" the effect is written in its plain form");
  }

  void read_effect_verb(clause& c, const matched_term& m) {
    const term& t = *m.t;
    set_effect(c, m, t.write);
    set_direction(c, t.direction, m);
    changes_.add(said(m), (t.direction > 0 ? "more " : "less ") + std::string(t.write), t.reason);
    c.whole_image_allowed = true;
  }

  void read_too(clause& c, part_cursor& cursor) {
    const matched_term& m = cursor.at();
    const term& t = *m.t;
    const matched_term* next = cursor.next();
    // "too much contrast": "much" adds nothing to "too".
    const size_t skip = next != nullptr && std::string_view(next->t->said) == "much" ? 1 : 0;
    const matched_term* what = cursor.ahead(1 + skip);
    if (what == nullptr && skip == 0 && t.direction < 0 && t.write == nullptr) {
      changes_.add(said(m), "", "not needed: the sentence says it all");  // "as well"
      return;
    }
    refuse_if_unclear(what);
    if (!names_effect(what)) throw failure{quoted(said(m)) + " is not understood here"};
    set_direction(c, t.direction, m);
    if (t.write != nullptr) {
      if (!c.degree.empty())
        throw failure{"two amounts (" + quoted(c.degree) + " and " + quoted(said(m)) + ")"};
      c.degree = t.write;
    }
    c.too_said = skip == 0 ? said(m) : span(m.first, next->first + next->count - m.first);
    if (alone_) c.whole_image_allowed = true;
    cursor.i += skip;
  }

  // "X are too Y", "X are not Y enough", or a look with a degree: "X look a bit Y".
  void read_linking(clause& c, const part_cursor& cursor) {
    const matched_term* next = cursor.next();
    const bool statement = next != nullptr && (next->t->kind == term_kind::too ||
                                               next->t->kind == term_kind::negation);
    const bool look =
        next != nullptr && (next->t->kind == term_kind::degree || names_effect(next) ||
                            next->t->kind == term_kind::unclear);
    if (!statement && !look)
      throw failure{quoted(said(cursor.at())) +
                    " says how the colours are, not how to change them; say "
                    "\"make ... more X\" or \"... too X\""};
    c.look = look;
    if (alone_) c.whole_image_allowed = true;
    changes_.add(said(cursor.at()), "",
                 "a problem is written as its fix: \"X are too Y\" is \"make X less Y\"");
  }

  // "not warm enough" asks for more warm; any other negation is not guessed at.
  void read_negation(clause& c, const part_cursor& cursor) {
    const matched_term& m = cursor.at();
    const matched_term* next = cursor.next();
    const matched_term* closing = cursor.ahead(2);
    const bool enough_follows = closing != nullptr && closing->t->kind == term_kind::enough;
    if (enough_follows) refuse_if_unclear(next);
    if (!enough_follows || !names_effect(next)) throw failure{quoted(said(m)) + " " + m.t->reason};
    set_direction(c, 1, m);
    c.negated = true;
    c.too_said = said(m);
    if (alone_) c.whole_image_allowed = true;
  }

  // "warm up", "cool down": only where the verb says which way.
  void read_particle(const part_cursor& cursor) {
    const matched_term& m = cursor.at();
    const matched_term* previous = cursor.previous();
    if (previous == nullptr || std::string_view(m.t->write) != previous->t->said)
      throw failure{quoted(said(m)) + " is not understood here"};
    changes_.add(said(m), "", "not needed after the effect");
  }

  // A problem statement asks for the opposite of what it describes.
  void settle_problem(clause& c) {
    const std::string said = text_.substr(c.begin, c.end - c.begin);
    if (c.look) {
      // "The reds look dark" may be just what was wanted; "a bit dark" or "dull" is a fault.
      if (c.direction != 0 || (c.degree.empty() && !is_fault(c.effect) && c.fault == nullptr))
        throw failure{"a look described (" + quoted(said) +
                      ") says how the colours are, not what is wrong with them; say \"too X\" "
                      "or \"make ... less X\""};
      if (!c.effect.empty()) {
        c.direction = -1;
        if (c.fault == nullptr)
          changes_.add("", "less", "a look that is a fault asks for less of it");
      }
    }
    const int asked = c.direction;
    if (c.fault != nullptr) {
      if (c.direction == 0)
        throw failure{"a fault named (" + quoted(said) + ") needs \"too\": say \"too " +
                      c.fault->said + "\" or \"more " + c.fault->write + "\""};
      c.direction = -c.direction;
    }
    if (c.too_said.empty()) return;
    const std::string amount =
        (c.degree.empty() ? "" : c.degree + " ") + (c.direction > 0 ? "more" : "less");
    const std::string reason =
        c.fault != nullptr
            ? "a problem is written as its fix: \"too " + std::string(c.fault->said) +
                  "\" is \"more " + c.fault->write + "\""
        : asked > 0 ? "a problem is written as its fix: \"not enough X\" is \"more X\""
                    : "a problem is written as its fix: \"too X\" is \"less X\"";
    changes_.add(c.too_said, amount, reason);
  }

  // The full phrase a class term stands for, such as "dark colors" for "shadows".
  static std::string brought(const term& t) {
    return t.alt != nullptr ? std::string(t.alt) + " " + t.write : std::string(t.write);
  }

  // Sets the class, giving it the qualifier "all colors except" when an "except" is waiting. The
  // flag is a reference so that it is cleared here; if it is still set at the end of the part,
  // read_part() fails.
  void take_class(clause& c, const matched_term& m, const char* color_class, const char* brings,
                  bool& pending_except) {
    if (pending_except) {
      // A sentence holds one qualifier, so "everything except shadows" cannot be written: "all
      // colors except" and "dark" would both be needed.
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
    // "completely" is a whole amount, so any direction or degree beside it is a contradiction.
    if (c.completely) {
      if (c.direction != 0 || !c.degree.empty())
        throw failure{"\"completely\" takes no \"more\" or \"less\" (" + quoted(where) + ")"};
      return "completely";
    }
    int direction = c.direction;
    // "make the reds warm" gets "more" by default. An effect noun gets no default, nor does a
    // chunk without "make" so far, since nothing there says which way to go.
    if (direction == 0) {
      if (c.effect_is_noun || !made)
        throw failure{"no amount in " + quoted(where) + ": say \"more\" or \"less\""};
      changes_.add("", "more", "an amount is needed before the effect: \"more\"");
      direction = 1;
    }
    // The degree goes in front: "a little" with direction -1 gives "a little less".
    return (c.degree.empty() ? "" : c.degree + " ") + (direction > 0 ? "more" : "less");
  }

  // Uses the clause's own verb, else the first one seen in the chunk, which is remembered through
  // `first_verb`. The capital is kept only where the user wrote "Make". With no verb at all, every
  // sentence gets an added "Make", listed as a change.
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
    // "light reds and blues" is refused, since "light" may or may not cover the blues. "shadows
    // and reds" passes, because that qualifier came with the noun and belongs to it alone.
    for (size_t i = 1; i < targets.size(); ++i)
      if (targets.front().qualifier_said && targets[i].qualifier.empty())
        throw failure{quoted(targets.front().qualifier) + " could concern the first item or " +
                      "every item of the list; write the qualifier before each item"};
    std::string written;
    for (const clause& target : targets) {
      // Qualifier and class come from the target; verb, amount and effect from the acting clause.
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
    // All parts are read before any sentence is written, because the whole-image rule and the
    // check on "it" depend on classes named later as well.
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
    // Points into `clauses`, which must not grow during the loop below, or the pointer would
    // dangle.
    const clause* last_action = nullptr;
    std::string last_amount;
    const token* first_verb = nullptr;
    for (const clause& c : clauses) {
      const std::string said = text_.substr(c.begin, c.end - c.begin);
      if (c.empty()) {
        // A part holding only a separator or left-out words is harmless, but a "make" with nothing
        // after it is an unfinished request.
        if (c.verb != nullptr) throw failure{"\"make\" what? no colour class follows it"};
        continue;
      }
      if (!c.names_action()) {
        // "brighten the shadows and highlights": the items after a verb share its effect.
        if (last_action != nullptr && last_action->verb_first && pending.empty() &&
            c.verb == nullptr) {
          // In "brighten the shadows and highlights" the first clause is already written, so the
          // highlights get a sentence with its amount and effect at once. Adding them to
          // `previous` lets a later clause cover both.
          const std::string written = emit(out, {c}, *last_action, last_amount, first_verb);
          changes_.add(said, written, "an item of the list takes the effect before it");
          previous.push_back(c);
          continue;
        }
        // Keeps the verb of a list's first item: in "make reds and blues warmer" the "make" sits
        // in the part that only waits, while the action comes with the blues.
        if (c.verb != nullptr && first_verb == nullptr) first_verb = c.verb;
        pending.push_back(c);
        continue;
      }
      if (c.effect.empty())
        throw failure{"no effect in " + quoted(said) + ": say what to make more or less"};
      if (!c.qualifier.empty() && c.color_class.empty())
        throw failure{"the qualifier " + quoted(c.qualifier) + " has no colour class"};
      // Waiting items come first, so the sentences keep the order in which the colours were named.
      std::vector<clause> targets = pending;
      if (!c.color_class.empty()) targets.push_back(c);
      // The listed change quotes the text from the first waiting item on, not just the last
      // clause.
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
        // In "make the reds less vivid and the blues dark" the blues could take "less" or the
        // default "more". After a plain "more" both readings agree, so that case goes on.
        throw failure{quoted(said) + " has no amount of its own: \"more\" or " +
                      quoted(last_amount) + " could be meant"};
      }
      // Still empty unless the amount was shared above. An earlier "make" counts for this clause
      // too, so "more" may be filled in.
      if (amount.empty()) amount = amount_of(c, said, c.verb != nullptr || first_verb != nullptr);
      const std::string written = emit(out, targets, c, amount, first_verb);
      if (reason != nullptr)
        changes_.add(text_.substr(list_begin, c.end - list_begin), written, reason);
      // Moved only after emit() has used the targets. A following clause that names no colours
      // takes these.
      previous = std::move(targets);
      last_action = &c;
      last_amount = amount;
    }
    // Items still waiting never met an action, as in "make the reds", and are reported instead of
    // being dropped.
    if (!pending.empty()) {
      const clause& last = pending.back();
      throw failure{quoted(text_.substr(last.begin, last.end - last.begin)) +
                    " has no amount and effect"};
    }
    return out;
  }

  // The text and the change list belong to the caller and must outlive the reader.
  const std::string& text_;
  change_list& changes_;
  bool alone_;
  const std::vector<token>* tokens_ = nullptr;
};

}  // namespace

// Builds a fresh reader for each call, so no verb, amount or colour carries over from one chunk to
// the next.
std::variant<std::vector<sentence>, failure> read_sentences(const std::string& text,
                                                            const std::vector<token>& words,
                                                            bool alone, change_list& changes) {
  return chunk_reader(text, changes, alone).read(words);
}

}  // namespace colorphrase::tools::assistant
