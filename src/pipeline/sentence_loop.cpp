// SPDX-License-Identifier: Apache-2.0
#include "pipeline/sentence_loop.h"

#include "phrase/match_phrase_word.h"
#include "phrase/phrase_blank.h"
#include "platform/readable_memory.h"
#include "rules/build_rule.h"

namespace colorphrase {

namespace {

// Stands for "this word could not be read" inside the loop; never a result of the recogniser.
constexpr canonical_word unreadable = static_cast<canonical_word>(0xff);

// `window` bytes at `at` may be read, or the readable part of them already holds the end of the
// text (a short text just before unreadable memory).
bool readable_or_ends(readable_extent& extent, const char* at, size_t window) noexcept {
  if (extent.covers(at, window)) return true;
  const size_t readable = extent.readable_prefix(at, window);
  for (size_t i = 0; i < readable; ++i)
    if (at[i] == 0) return true;
  return false;
}

// The recogniser reads a word's phrase and the byte after it; the longest phrase has 20 bytes.
constexpr size_t word_window = 21;

// Before each word, the blanks ahead are passed over and the word's bytes checked, so that a
// sentence running into unreadable memory stops the reading instead of faulting.
bool skip_blanks(readable_extent& extent, const char*& position) noexcept {
  while (true) {
    if (!readable_or_ends(extent, position, 1)) return false;
    if (!is_phrase_blank(*position)) return true;
    ++position;
  }
}

bool next_word_readable(readable_extent& extent, const char* position,
                        word_category category) noexcept {
  if (!skip_blanks(extent, position)) return false;
  if (extent.covers(position, word_window)) return true;
  return match_reads_within(category, position, extent.readable_prefix(position, word_window));
}

}  // namespace

rule_list* read_phrase_rules(const char*& host_text, sentence_observer observer,
                             void* context) noexcept {
  rule_list* list = make_rule_list();
  if (list == nullptr) return nullptr;

  readable_extent extent;
  while (host_text != nullptr && readable_or_ends(extent, host_text, 16)) {
    const char* start = host_text;
    if (!skip_blanks(extent, start)) break;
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
    // Each word is recognised only where its bytes can be read; otherwise the turn is given up
    // and the host's text pointer keeps the value of the last completed turn.
    auto word = [&](word_category category) {
      if (!next_word_readable(extent, position, category)) return unreadable;
      return match_phrase_word(category, position, &position);
    };
    if ((turn.verb = word(category_verb)) == unreadable) break;
    if ((turn.qualifier = word(category_qualifier)) == unreadable) break;
    if ((turn.color_class = word(category_color_class)) == unreadable) break;
    if (turn.color_class != canonical_word::none) {
      if ((turn.amount = word(category_amount)) == unreadable) break;
      if (turn.amount != canonical_word::none) {
        if ((turn.effect = word(category_effect)) == unreadable) break;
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
    // The last delimiter may have been the last readable byte: the next turn's check stops there.
    host_text = readable_or_ends(extent, position, 1) && *position == 0 ? nullptr : position;
  }
  return list;
}

}  // namespace colorphrase
