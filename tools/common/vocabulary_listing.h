// SPDX-License-Identifier: Apache-2.0
// Every phrase the library understands, by category, as `colorphrase vocabulary` lists it and
// the Python package returns it.
#pragma once

#include <span>
#include <string>

#include "common/core_interface.h"

namespace colorphrase::tools {

struct vocabulary_section {
  word_category category;
  const char* note;  // what the category is for, shown beside its name
};

// The five categories in the order a sentence takes them.
std::span<const vocabulary_section> vocabulary_sections();

// One JSON object: for each category's name, its phrases in the order they are tried, each as
// {"phrase": ..., "word": ...} with the canonical word it yields. Ends in a newline.
std::string format_vocabulary_json();

}  // namespace colorphrase::tools
