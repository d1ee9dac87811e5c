#include "pipeline/sentence_loop.h"

#include "phrase/match_phrase_word.h"
#include "platform/readable_memory.h"
#include "rules/build_rule.h"

namespace colorphrase {

namespace {

// Blanks are the bytes 1 to 32 and, read as signed, every byte from 128 up.
bool is_blank(char c) { return c != 0 && static_cast<signed char>(c) <= 32; }

// A sentence may start here if the 16 bytes ahead can be read, or if the readable part of
// them already holds the end of the text (a short text just before unreadable memory).
bool sentence_readable(const char* at) noexcept {
  constexpr size_t window = 16;
  const size_t readable = readable_prefix(at, window);
  if (readable == window) return true;
  for (size_t i = 0; i < readable; ++i)
    if (at[i] == 0) return true;
  return false;
}

}  // namespace

rule_list* read_phrase_rules(const char*& host_text, sentence_observer observer,
                             void* context) noexcept {
  rule_list* list = make_rule_list();
  if (list == nullptr) return nullptr;

  while (host_text != nullptr && sentence_readable(host_text)) {
    const char* start = host_text;
    while (is_blank(*start)) ++start;
    if (*start == 0) {
      host_text = nullptr;
      break;
    }

    sentence_report turn{start,
                         start,
                         canonical_word::none,
                         canonical_word::none,
                         canonical_word::none,
                         canonical_word::none,
                         canonical_word::none,
                         nullptr};
    const char*& position = turn.end;
    turn.verb = match_phrase_word(category_verb, position, &position);
    turn.qualifier = match_phrase_word(category_qualifier, position, &position);
    turn.color_class = match_phrase_word(category_color_class, position, &position);
    if (turn.color_class != canonical_word::none) {
      turn.amount = match_phrase_word(category_amount, position, &position);
      if (turn.amount != canonical_word::none) {
        turn.effect = match_phrase_word(category_effect, position, &position);
        if (turn.effect != canonical_word::none) {
          const canonical_word qualifier =
              turn.qualifier == canonical_word::none ? canonical_word::all : turn.qualifier;
          // An allocation failure loses this rule only; the pass goes on with the others.
          if (build_rule(list, qualifier, turn.color_class, turn.amount, turn.effect) == 0)
            turn.rule = list->last_rule;
        }
      }
    }
    if (observer != nullptr) observer(turn, context);

    // A turn that understood nothing stops here, so the host can show where: skipping the
    // word would guess at what the user meant.
    if (position == start) {
      host_text = start;
      break;
    }
    host_text = *position == 0 ? nullptr : position;
  }
  return list;
}

}  // namespace colorphrase
