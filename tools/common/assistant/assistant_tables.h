// SPDX-License-Identifier: Apache-2.0
// The phrase assistant's knowledge, as data: what people write and what the vocabulary says
// for it. docs/phrases.md lists the same tables for phrase writers.
#pragma once

#include <cstdint>
#include <span>

namespace colorphrase::tools::assistant {

// What a term does in a clause.
enum class term_kind : uint8_t {
  filler,       // left out: articles, "please", "overall"
  make,         // the verb "make"
  qualifier,    // `write` is a qualifier phrase
  shared_word,  // "light", "dark", "strong", "vivid": the qualifier `alt` just before a colour
                // class, the effect `write` anywhere else (the grammar's own reading)
  color_class,  // `write` is a colour-class phrase; `alt`, if any, the qualifier it brings
                // ("the shadows" are "dark colors")
  color_name,   // "red": the class `alt` where a class may stand, the effect `write` elsewhere
  except,       // "except", "apart from": after "everything", the qualifier "all colors except"
  all_except,   // "everything except", "all but": the qualifier "all colors except" itself
  direction,    // "more" (+1) or "less" (-1) and the verbs that mean them ("increase")
  degree,       // how much: `write` is what stands before "more" or "less" ("a little")
  completely,   // the amount "completely", which takes no "more" or "less"
  effect,       // `write` is an effect phrase; a nonzero `direction` lets it open a clause as
                // a verb ("warm the reds": more warm)
  comparative,  // "warmer": the effect `write` with the `direction`
  effect_verb,  // "brighten": the effect `write` with the `direction`, a clause of its own
  effect_noun,  // "contrast": the effect `write`, once a direction says which way
  too,          // "too dark", "far too dark": the `direction` (less, or more for "not enough")
                // of the effect that follows, `write` the degree it comes with, if any
  linking,      // "are", "look", "came out": a problem statement, "X look too Y" or "X look a
                // bit Y", asks for the opposite of what it describes
  negation,     // "not", "aren't": only as "not X enough", which asks for more X
  enough,       // "enough": only after "not X"
  opposite,     // "dim": a fault whose fix is the effect `write` the other way ("too dim": more
                // bright)
  preposition,  // "in", "of": left out between an effect and its class
  particle,     // "up" after "warm", "down" after "cool" (`write` names the verb)
  separator,    // "and", "plus", ",": the next item of a list, or the next clause
  unclear,      // a word that could mean two things: no rewrite, `reason` says why
};

struct term {
  const char* said;  // lower case, American spelling, words separated by single spaces
  term_kind kind;
  const char* write = nullptr;
  const char* alt = nullptr;
  int8_t direction = 0;
  const char* reason = nullptr;  // why it is written as it is; for unclear, why no rewrite
};

// British and other spellings, word by word, applied before the terms are looked up.
struct spelling {
  const char* said;
  const char* write;
};

// The assistant's own terms. The vocabulary's phrases are terms too (qualifiers, colour classes,
// effects, "make"); these come first, so a term here overrides the vocabulary's reading.
std::span<const term> own_terms();
std::span<const spelling> spellings();

// Effects that name a fault wherever they are said of how colours look ("the print looks
// dull"): a look with one of these needs no "too" to ask for less of it.
std::span<const char* const> fault_effects();

}  // namespace colorphrase::tools::assistant
