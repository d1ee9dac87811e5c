// SPDX-License-Identifier: Apache-2.0
#include "rules/build_rule.h"

#include <cstdlib>
#include <iterator>
#include <new>

#include "colour/class_weights.h"
#include "colour/effect_operators.h"
#include "colour/qualifier_weights.h"

namespace colorphrase {

namespace {

using w = canonical_word;

// One colour class: the function that weighs a colour for it, and the lightness and chroma ranges
// that build_rule copies into the rule and later places the qualifier's ramps in.
struct class_row {
  canonical_word word;
  class_weight_fn weigh;
  float lightness_low, lightness_high, chroma_low, chroma_high;
};

// Turns each entry of the class list into one row, with the weight function instantiated for
// float, the one-pixel form.
#define COLORPHRASE_CLASS_ROW(id, fn, ...) {w::id, fn<float>, __VA_ARGS__},
constexpr class_row class_table[] = {COLORPHRASE_COLOR_CLASSES(COLORPHRASE_CLASS_ROW)};
#undef COLORPHRASE_CLASS_ROW

// Every colour-class word has its row, in the order of the words.
constexpr bool classes_follow_word_order() {
  int next = static_cast<int>(canonical_word::colors);
  for (const class_row& row : class_table)
    if (static_cast<int>(row.word) != next++) return false;
  // The loop catches a gap, a swap or a duplicate; this last test catches a table that stops short
  // or runs on.
  return next == static_cast<int>(canonical_word::foliage_green_colors) + 1;
}
static_assert(classes_follow_word_order());

// A ramp runs from 0 at fraction `from` of the class's range to 1 at fraction `to`.
struct ramp_fractions {
  // The two must differ, since the slope divides by their distance. With `to` below `from` the
  // slope is negative and the ramp falls.
  float from, to;
};

// The counts say how many entries of each array are in use, at most two; build_rule places no ramp
// beyond them.
struct qualifier_row {
  canonical_word word;
  qualifier_weight_fn qualify;
  int lightness_ramps;
  ramp_fractions lightness[2];
  int chroma_ramps;
  ramp_fractions chroma[2];
};

#define COLORPHRASE_QUALIFIER_ROW(id, fn, ...) {w::id, fn<float>, __VA_ARGS__},
constexpr qualifier_row qualifier_table[] = {COLORPHRASE_QUALIFIERS(COLORPHRASE_QUALIFIER_ROW)};
#undef COLORPHRASE_QUALIFIER_ROW

struct amount_row {
  canonical_word word;
  float strength;
};

// The sign gives the direction: each "less" word negates its "more" word, and only `completely`
// has no counterpart. These strengths are still to be scaled by the effect's factor.
constexpr amount_row amount_table[] = {
    {w::completely, 1.0f},
    {w::a_lot_more, 0.75f},
    {w::considerably_more, 0.43f},
    {w::more, 0.3f},
    {w::a_little_more, 0.15f},
    {w::slightly_more, 0.09f},
    {w::barely_more, 0.04f},
    {w::barely_less, -0.04f},
    {w::slightly_less, -0.09f},
    {w::a_little_less, -0.15f},
    {w::less, -0.3f},
    {w::considerably_less, -0.43f},
    {w::a_lot_less, -0.75f},
};

// `inside` and `outside` are factors on the strength; build_rule picks one by the size of the
// amount.
struct effect_row {
  canonical_word word;
  effect_op_fn apply;
  double inside, outside;
};

#define COLORPHRASE_EFFECT_ROW(id, fn, ...) {w::id, fn<float>, __VA_ARGS__},
constexpr effect_row effect_table[] = {COLORPHRASE_EFFECTS(COLORPHRASE_EFFECT_ROW)};
#undef COLORPHRASE_EFFECT_ROW

// Each word of a category has its row, so every sentence the recogniser completes builds a rule.
constexpr size_t words_in(unsigned category) {
  // Categories are bit flags, so a word that belongs to several is counted in each of them.
  size_t count = 0;
#define COLORPHRASE_WORD_IN(id, text, categories) count += ((categories)&category) != 0;
  COLORPHRASE_CANONICAL_WORDS(COLORPHRASE_WORD_IN)
#undef COLORPHRASE_WORD_IN
  return count;
}
// A word added to a category without a row in its table stops the build here.
static_assert(words_in(in_color_class) == std::size(class_table));
static_assert(words_in(in_qualifier) == std::size(qualifier_table));
static_assert(words_in(in_amount) == std::size(amount_table));
static_assert(words_in(in_effect) == std::size(effect_table));

// Every row number fits the rule's field and differs from unlisted_row.
static_assert(std::size(class_table) < unlisted_row && std::size(qualifier_table) < unlisted_row &&
              std::size(effect_table) < unlisted_row);

// Linear search; a word without a row gives nullptr, which build_rule turns into -1.
template <typename Row, size_t N>
const Row* find_row(const Row (&table)[N], canonical_word word) {
  for (const Row& row : table)
    if (row.word == word) return &row;
  return nullptr;
}

template <typename Row, size_t N>
unsigned char row_number(const Row (&table)[N], const Row* row) {
  return static_cast<unsigned char>(row - table);
}

struct placed_ends {
  float start, finish;
};

// In a range of 0.2 to 0.6, the fraction 0.25 lands at 0.4 * 0.25 + 0.2 = 0.3.
placed_ends place(ramp_fractions f, float lo, float hi) {
  const float width = hi - lo;
  return {width * f.from + lo, width * f.to + lo};
}

// Lightness ramps are measured on the channel sum, three times the lightness.
void place_lightness_ramp(ramp_fractions f, float lo, float hi, float& threshold, float& slope) {
  const placed_ends at = place(f, lo, hi);
  // The factor 3 is applied in double, then rounded once to float. Ends at 0.2 and 0.4 give the
  // threshold 0.6 and the slope 1 / 0.6, about 1.67, so the ramp reaches 1 at a channel sum of
  // 1.2.
  threshold = static_cast<float>(3.0 * static_cast<double>(at.start));
  slope = static_cast<float>(1.0 / (3.0 * static_cast<double>(at.finish - at.start)));
}

void place_chroma_ramp(ramp_fractions f, float lo, float hi, float& threshold, float& slope) {
  const placed_ends at = place(f, lo, hi);
  threshold = at.start;
  slope = static_cast<float>(1.0 / static_cast<double>(at.finish - at.start));
}

}  // namespace

int build_rule(rule_list* list, canonical_word qualifier, canonical_word color_class,
               canonical_word amount, canonical_word effect) noexcept {
  const class_row* class_entry = find_row(class_table, color_class);
  const qualifier_row* qualifier_entry = find_row(qualifier_table, qualifier);
  const amount_row* amount_entry = find_row(amount_table, amount);
  const effect_row* effect_entry = find_row(effect_table, effect);
  // All four lookups are judged before anything is allocated or linked, so a refused sentence
  // leaves the list as it was.
  if (list == nullptr || class_entry == nullptr || qualifier_entry == nullptr ||
      amount_entry == nullptr || effect_entry == nullptr)
    return -1;

  // malloc, because release_rule_list gives each rule back with free; a failure is reported by the
  // return value, as noexcept demands.
  void* memory = std::malloc(sizeof(color_rule));
  if (memory == nullptr) return -1;
  auto* rule = new (memory) color_rule{};
  // An empty list has no last rule, so the new one also becomes the first. Nothing after this
  // point can fail, so linking the rule before it is filled never leaves a half-built one behind.
  if (list->last_rule == nullptr)
    list->first_rule = rule;
  else
    list->last_rule->next = rule;
  list->last_rule = rule;

  rule->class_fn = class_entry->weigh;
  rule->class_row = row_number(class_table, class_entry);
  // The ranges must be stored before the ramps are placed, because the loops below read them back
  // from the rule.
  rule->lightness_low = class_entry->lightness_low;
  rule->lightness_high = class_entry->lightness_high;
  rule->chroma_low = class_entry->chroma_low;
  rule->chroma_high = class_entry->chroma_high;

  rule->qualifier_fn = qualifier_entry->qualify;
  rule->qualifier_row = row_number(qualifier_table, qualifier_entry);
  // Row i holds the addresses of ramp i's threshold and slope, so the loops can fill the rule's
  // separately named fields by index.
  float* sum_fields[2][2] = {{&rule->sum_threshold1, &rule->sum_slope1},
                             {&rule->sum_threshold2, &rule->sum_slope2}};
  float* chroma_fields[2][2] = {{&rule->chroma_threshold1, &rule->chroma_slope1},
                                {&rule->chroma_threshold2, &rule->chroma_slope2}};
  for (int i = 0; i < qualifier_entry->lightness_ramps; ++i)
    place_lightness_ramp(qualifier_entry->lightness[i], rule->lightness_low, rule->lightness_high,
                         *sum_fields[i][0], *sum_fields[i][1]);
  for (int i = 0; i < qualifier_entry->chroma_ramps; ++i)
    place_chroma_ramp(qualifier_entry->chroma[i], rule->chroma_low, rule->chroma_high,
                      *chroma_fields[i][0], *chroma_fields[i][1]);

  rule->strength = amount_entry->strength;

  rule->effect_fn = effect_entry->apply;
  rule->effect_row = row_number(effect_table, effect_entry);
  const double strength = rule->strength;
  // Of the amounts in the table only `completely`, at 1.0, takes `outside`; the others reach at
  // most 0.75 either way and take `inside`. With an `inside` of 0.5, for example, -0.3 would be
  // stored as -0.15.
  const double factor =
      (strength > -0.99 && strength < 0.99) ? effect_entry->inside : effect_entry->outside;
  rule->strength = static_cast<float>(strength * factor);
  return 0;
}

}  // namespace colorphrase
