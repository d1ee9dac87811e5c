// SPDX-License-Identifier: Apache-2.0
#include "common/colour_reach.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace colorphrase::tools {

rule_reach::rule_reach(const pixel_chain& chain) : before_rules_(chain) {
  before_rules_.rules = nullptr;
  if (chain.rules == nullptr) return;
  for (const color_rule* rule = chain.rules->first_rule; rule != nullptr; rule = rule->next)
    rules_.push_back(rule);
}

void rule_reach::reaching_colour(float& r, float& g, float& b) const {
  run_pixel_chain(before_rules_, r, g, b);
}

void rule_reach::weigh_all(float r, float g, float b, float* weights) const {
  reaching_colour(r, g, b);
  pixel_colour colour{r, g, b};
  for (size_t i = 0; i < rules_.size(); ++i) {
    weights[i] = rule_weight(*rules_[i], r, g, b);
    colour.apply_rule(*rules_[i], static_cast<unsigned>(i));
  }
}

float rule_reach::weigh_one(float r, float g, float b, size_t index) const {
  if (index >= rules_.size()) return 0.0f;
  reaching_colour(r, g, b);
  pixel_colour colour{r, g, b};
  for (size_t i = 0; i < index; ++i) colour.apply_rule(*rules_[i], static_cast<unsigned>(i));
  return rule_weight(*rules_[index], r, g, b);
}

namespace {

// One rule for each colour class with every qualifier (and "all" for the class alone), made by
// the core's rule builder once and kept read-only: the windows of a qualifier depend on its
// class.
struct probe_rule {
  canonical_word color_class;
  canonical_word qualifier;  // all: the class alone
  const color_rule* rule;
  float coverage;  // the rule's mean weight over the colour cube
};

// How much of the colour cube a rule reaches, on a grid of 17 levels a channel: of two words
// that reach a colour equally, the one that reaches fewer colours names it more closely.
float cube_coverage(const color_rule& rule) {
  constexpr int levels = 17;
  double sum = 0.0;
  for (int r = 0; r < levels; ++r)
    for (int g = 0; g < levels; ++g)
      for (int b = 0; b < levels; ++b) sum += rule_weight(rule, r / 16.0f, g / 16.0f, b / 16.0f);
  return static_cast<float>(sum / (levels * levels * levels));
}

class probe_rules {
 public:
  probe_rules() : list_(make_rule_list()) {
    if (list_ == nullptr) return;
    for (const canonical_word color_class : words_of(category_color_class)) {
      for (const canonical_word qualifier : words_of(category_qualifier)) {
        if (qualifier == canonical_word::non) continue;
        if (build_rule(list_, qualifier, color_class, canonical_word::more,
                       canonical_word::vibrant) != 0)
          continue;
        rules_.push_back(
            {color_class, qualifier, list_->last_rule, cube_coverage(*list_->last_rule)});
      }
    }
  }
  ~probe_rules() { release_rule_list(list_); }
  probe_rules(const probe_rules&) = delete;
  probe_rules& operator=(const probe_rules&) = delete;

  const std::vector<probe_rule>& rules() const { return rules_; }

 private:
  // The words of a category once each, in the vocabulary's order, "all" first among qualifiers.
  static std::vector<canonical_word> words_of(word_category category) {
    std::vector<canonical_word> words;
    if (category == category_qualifier) words.push_back(canonical_word::all);
    for (const phrase_entry& entry : phrases_of(category))
      if (std::find(words.begin(), words.end(), entry.word) == words.end())
        words.push_back(entry.word);
    return words;
  }

  rule_list* list_;
  std::vector<probe_rule> rules_;
};

const probe_rules& probes() {
  static const probe_rules rules;
  return rules;
}

}  // namespace

std::vector<class_weight> classes_reaching(float r, float g, float b) {
  struct reached {
    const probe_rule* probe;
    float weight;
  };
  // Strongest first; of equal weights, the closer name first.
  auto before = [](const reached& a, const reached& b) {
    return a.weight != b.weight ? a.weight > b.weight : a.probe->coverage < b.probe->coverage;
  };
  std::vector<reached> classes;
  std::vector<std::vector<reached>> qualifiers;
  for (const probe_rule& probe : probes().rules()) {
    const float weight = rule_weight(*probe.rule, r, g, b);
    if (probe.qualifier == canonical_word::all) {
      if (weight > 0.0f) {
        classes.push_back({&probe, weight});
        qualifiers.emplace_back();
      }
    } else if (weight > 0.0f && !classes.empty() &&
               classes.back().probe->color_class == probe.color_class) {
      qualifiers.back().push_back({&probe, weight});
    }
  }
  std::vector<size_t> order(classes.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return before(classes[a], classes[b]); });
  std::vector<class_weight> listed;
  for (const size_t i : order) {
    std::stable_sort(qualifiers[i].begin(), qualifiers[i].end(), before);
    class_weight entry{classes[i].probe->color_class, classes[i].weight, {}};
    for (const reached& q : qualifiers[i])
      entry.qualifiers.push_back({q.probe->qualifier, q.weight});
    listed.push_back(std::move(entry));
  }
  return listed;
}

std::string phrase_for(canonical_word word, word_category category) {
  const char* canonical = describe_word(word).text;
  std::string chosen = canonical != nullptr ? canonical : "";
  if (category != category_color_class) return chosen;
  // The last short form, which is the one with spaces where there are several ("skin tones").
  constexpr std::string_view long_form = " colors";
  for (const phrase_entry& entry : phrases_of(category)) {
    const std::string_view phrase = entry.phrase;
    if (entry.word == word && !phrase.empty() && !phrase.ends_with(long_form)) chosen = phrase;
  }
  return chosen;
}

}  // namespace colorphrase::tools
