#include "rules/build_rule.h"

#include <cstdlib>
#include <new>

#include "colour/class_weights.h"
#include "colour/effect_operators.h"
#include "colour/qualifier_weights.h"

namespace colorphrase {

namespace {

using w = canonical_word;

struct class_row {
  canonical_word word;
  class_weight_fn weigh;
  float lightness_low, lightness_high, chroma_low, chroma_high;
};

constexpr class_row class_table[] = {
    {w::colors, weigh_colors<float>, 0.0f, 1.0f, 0.0f, 1.0f},
    {w::red_colors, weigh_red_colors<float>, 0.0330033f, 0.9438944f, 0.0990099f, 1.0f},
    {w::green_colors, weigh_green_colors<float>, 0.029703f, 0.9372937f, 0.0891089f, 1.0f},
    {w::blue_colors, weigh_blue_colors<float>, 0.0429043f, 0.9240924f, 0.1287129f, 1.0f},
    {w::cyan_colors, weigh_cyan_colors<float>, 0.0891089f, 0.9306931f, 0.1584158f, 1.0f},
    {w::magenta_colors, weigh_magenta_colors<float>, 0.0990099f, 0.9438944f, 0.1584158f, 1.0f},
    {w::yellow_colors, weigh_yellow_colors<float>, 0.029703f, 0.9933993f, 0.019802f, 1.0f},
    {w::white_colors, weigh_white_colors<float>, 0.8019802f, 1.0f, 0.0f, 0.1980198f},
    {w::black_colors, weigh_black_colors<float>, 0.0f, 0.3960396f, 0.0f, 0.3960396f},
    {w::gray_colors, weigh_gray_colors<float>, 0.2244224f, 0.7755775f, 0.0f, 0.0891089f},
    {w::skintone_colors, weigh_skintone_colors<float>, 0.039604f, 0.9570957f, 0.0990099f,
     0.7425743f},
    {w::yellow_green_colors, weigh_yellow_green_colors<float>, 0.1485149f, 0.7227723f, 0.4257426f,
     1.0f},
    {w::orange_colors, weigh_orange_colors<float>, 0.1089109f, 0.8910891f, 0.2178218f, 1.0f},
    {w::purple_colors, weigh_purple_colors<float>, 0.0990099f, 0.9108911f, 0.1881188f, 1.0f},
    {w::pink_colors, weigh_pink_colors<float>, 0.0528053f, 0.9669967f, 0.0990099f, 1.0f},
    {w::brown_colors, weigh_brown_colors<float>, 0.019802f, 0.5346535f, 0.039604f, 0.8613861f},
    {w::sky_blue_colors, weigh_sky_blue_colors<float>, 0.30033f, 0.980198f, 0.0594059f, 1.0f},
    {w::foliage_green_colors, weigh_foliage_green_colors<float>, 0.029703f, 0.9372937f, 0.0891089f,
     1.0f},
};

// A ramp runs from 0 at fraction `from` of the class's range to 1 at fraction `to`.
struct ramp_fractions {
  float from, to;
};

struct qualifier_row {
  canonical_word word;
  qualifier_weight_fn qualify;
  int lightness_ramps;
  ramp_fractions lightness[2];
  int chroma_ramps;
  ramp_fractions chroma[2];
};

constexpr qualifier_row qualifier_table[] = {
    {w::all, qualify_all<float>, 0, {}, 0, {}},
    {w::light, qualify_lightness<float>, 1, {{0.4f, 0.6f}}, 0, {}},
    {w::dark, qualify_lightness<float>, 1, {{0.6f, 0.4f}}, 0, {}},
    {w::very_dark, qualify_lightness<float>, 1, {{0.4f, 0.2f}}, 0, {}},
    {w::very_light, qualify_lightness<float>, 1, {{0.55f, 0.75f}}, 0, {}},
    {w::medium_dark, qualify_lightness_band<float>, 2, {{0.8f, 0.6f}, {0.1f, 0.3f}}, 0, {}},
    {w::medium_light, qualify_lightness_band<float>, 2, {{0.9f, 0.7f}, {0.3f, 0.5f}}, 0, {}},
    {w::medium, qualify_lightness_band<float>, 2, {{0.8f, 0.6f}, {0.2f, 0.4f}}, 0, {}},
    {w::vivid, qualify_chroma<float>, 0, {}, 1, {{0.45f, 0.55f}}},
    {w::moderate, qualify_chroma_band<float>, 0, {}, 2, {{0.65f, 0.55f}, {0.35f, 0.45f}}},
    {w::pale, qualify_lightness_chroma<float>, 1, {{0.4f, 0.5f}}, 1, {{0.5f, 0.4f}}},
    {w::brilliant, qualify_lightness_chroma<float>, 1, {{0.45f, 0.55f}}, 1, {{0.35f, 0.45f}}},
    {w::strong, qualify_lightness_chroma<float>, 1, {{0.65f, 0.4f}}, 1, {{0.4f, 0.6f}}},
    {w::very_deep, qualify_lightness_chroma<float>, 1, {{0.45f, 0.35f}}, 1, {{0.45f, 0.55f}}},
    {w::very_pale, qualify_lightness_chroma<float>, 1, {{0.6f, 0.7f}}, 1, {{0.4f, 0.3f}}},
    {w::non, qualify_complement<float>, 0, {}, 0, {}},
};

struct amount_row {
  canonical_word word;
  float strength;
};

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

// The strength is scaled by `inside` when it lies strictly within (-0.99, 0.99), otherwise by
// `outside`; 1 leaves it unchanged (a product with 1 is exact).
struct effect_row {
  canonical_word word;
  effect_op_fn apply;
  double inside, outside;
};

constexpr effect_row effect_table[] = {
    {w::light, effect_light<float>, 1.0, 1.0},
    {w::dark, effect_dark<float>, 1.0, 1.0},
    {w::colorful, effect_colorful<float>, 0.27, 1.0},
    {w::vibrant, effect_vibrant<float>, 0.4, 1.0},
    {w::red, effect_red<float>, 0.3, 0.67},
    {w::green, effect_green<float>, 0.3, 0.67},
    {w::blue, effect_blue<float>, 0.3, 0.67},
    {w::cyan, effect_cyan<float>, 0.3, 0.67},
    {w::magenta, effect_magenta<float>, 0.3, 0.67},
    {w::yellow, effect_yellow<float>, 0.3, 0.67},
    {w::white, effect_white<float>, 0.9, 1.0},
    {w::black, effect_black<float>, 0.9, 1.0},
    {w::gray, effect_gray<float>, 0.9, 1.0},
    {w::orange, effect_orange<float>, 0.3, 0.67},
    {w::brown, effect_brown<float>, 0.3, 0.67},
    {w::purple, effect_purple<float>, 0.3, 0.67},
    {w::pink, effect_pink<float>, 0.3, 0.67},
    {w::foggy, effect_foggy<float>, 0.73, 1.0},
    {w::hazy, effect_hazy<float>, 0.73, 1.0},
    {w::sedate, effect_sedate<float>, 1.0, 1.0},
    {w::contrasty, effect_contrasty<float>, 0.7, 1.0},
    {w::zippy, effect_zippy<float>, 1.0, 1.0},
    {w::flat, effect_flat<float>, 1.0, 1.0},
    {w::lively, effect_lively<float>, 1.0, 1.0},
    {w::strong, effect_strong<float>, 0.3, 1.0},
    {w::warm, effect_warm<float>, 1.0, 1.0},
    {w::cool, effect_cool<float>, 1.0, 1.0},
    {w::sunny, effect_sunny<float>, 0.7, 1.0},
    {w::cloudy, effect_cloudy<float>, 0.8, 1.0},
    {w::bright, effect_bright<float>, 0.5, 1.0},
    {w::dull, effect_dull<float>, 0.5, 1.0},
};

template <typename Row, size_t N>
const Row* find_row(const Row (&table)[N], canonical_word word) {
  for (const Row& row : table)
    if (row.word == word) return &row;
  return nullptr;
}

struct placed_ends {
  float start, finish;
};

placed_ends place(ramp_fractions f, float lo, float hi) {
  const float width = hi - lo;
  return {width * f.from + lo, width * f.to + lo};
}

// Lightness ramps are measured on the channel sum, three times the lightness.
void place_lightness_ramp(ramp_fractions f, float lo, float hi, float& threshold, float& slope) {
  const placed_ends at = place(f, lo, hi);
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
  if (list == nullptr || class_entry == nullptr || qualifier_entry == nullptr ||
      amount_entry == nullptr || effect_entry == nullptr)
    return -1;

  void* memory = std::malloc(sizeof(color_rule));
  if (memory == nullptr) return -1;
  auto* rule = new (memory) color_rule{};
  if (list->last_rule == nullptr)
    list->first_rule = rule;
  else
    list->last_rule->next = rule;
  list->last_rule = rule;

  rule->class_fn = class_entry->weigh;
  rule->lightness_low = class_entry->lightness_low;
  rule->lightness_high = class_entry->lightness_high;
  rule->chroma_low = class_entry->chroma_low;
  rule->chroma_high = class_entry->chroma_high;

  rule->qualifier_fn = qualifier_entry->qualify;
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
  const double strength = rule->strength;
  const double factor =
      (strength > -0.99 && strength < 0.99) ? effect_entry->inside : effect_entry->outside;
  rule->strength = static_cast<float>(strength * factor);
  return 0;
}

}  // namespace colorphrase
