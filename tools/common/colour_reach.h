// SPDX-License-Identifier: Apache-2.0
// Where a phrase acts: how strongly each of its rules reaches a colour, weighed as the pass
// weighs it, and which colour classes and qualifiers reach a colour at all. Every weight comes
// from the core's own class and qualifier functions, called through its rules.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/core_interface.h"

namespace colorphrase::tools {

// The weights of a prepared phrase's rules, pixel by pixel. Each rule weighs the colour that
// reaches it in the pass: the pixel after the mimic block, the tone settings and the rules before
// it. The chain must outlive this object.
class rule_reach {
 public:
  explicit rule_reach(const pixel_chain& chain);

  size_t rule_count() const { return rules_.size(); }

  // The colour as it reaches the rule stage (channels 0..1 on the way in).
  void reaching_colour(float& r, float& g, float& b) const;

  // The weight of every rule, into weights[0 .. rule_count()).
  void weigh_all(float r, float g, float b, float* weights) const;

  // The weight of rule `index` alone (the rules after it are not run); 0 past the last rule.
  float weigh_one(float r, float g, float b, size_t index) const;

 private:
  pixel_chain before_rules_;
  std::vector<const color_rule*> rules_;
};

struct qualifier_weight {
  canonical_word qualifier;
  float weight;
};

struct class_weight {
  canonical_word color_class;
  float weight;
  std::vector<qualifier_weight> qualifiers;  // strongest first
};

// Every colour class whose weight for the colour is above 0, strongest first, each with the
// qualifiers that keep a weight above 0 with it, strongest first. Of equal weights the word that
// reaches fewer colours of the cube comes first: it names the colour more closely ("sky blues"
// before "blues", "colors" last). "all" is the class's own weight and is not listed; the
// complements ("non") are left out, since they reach every colour that their class does not.
std::vector<class_weight> classes_reaching(float r, float g, float b);

// The phrase a person would type for a word of the category: for a colour class the short
// plural ("sky blues", "skin tones"), for a qualifier its own word.
std::string phrase_for(canonical_word word, word_category category);

}  // namespace colorphrase::tools
