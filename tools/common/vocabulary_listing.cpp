// SPDX-License-Identifier: Apache-2.0
#include "vocabulary_listing.h"

#include "json_writer.h"
#include "phrase_explanation.h"

namespace colorphrase::tools {

namespace {

// Pairs each vocabulary category with a note and writes the categories' phrases as JSON. Both
// functions read this one table, so its order is the order of the sections and of the JSON keys,
// and a row added here reaches both.
constexpr vocabulary_section sections[] = {
    {category_verb, "optional; carries no meaning"},
    {category_qualifier,
     "optional; without one, \"all\" applies. A lone \".\" or \":\" here also reads as \"all\""},
    {category_color_class, "which colours the sentence concerns"},
    {category_amount, "how strongly, and which way"},
    {category_effect, "what happens to those colours"},
};

}  // namespace

// The span views a table with static lifetime, so callers may keep it.
std::span<const vocabulary_section> vocabulary_sections() { return sections; }

std::string format_vocabulary_json() {
  json_writer json;
  json.begin_object();
  for (const auto& s : sections) {
    json.key(category_name(s.category));
    json.begin_array();
    for (const phrase_entry& entry : phrases_of(s.category)) {
      json.begin_object(json_writer::layout::one_line);
      json.key("phrase");
      json.string(entry.phrase);
      json.key("word");
      json.string(describe_word(entry.word).text);
      json.end_object();
    }
    json.end_array();
  }
  json.end_object();
  return json.finish();
}

}  // namespace colorphrase::tools
