// SPDX-License-Identifier: Apache-2.0
#include "queue_options.h"

#include <string>
#include <vector>

namespace colorphrase::printer_app {

// Builds one IPP attribute set that names the presets a queue offers and gives each option its
// default. The preset list starts with "none" and then keeps the caller's order, so presets a and
// b give none, a, b, and an empty list still offers "none".
ipp_t* make_option_attributes(const std::vector<std::string>& preset_names) {
  ipp_t* attrs = ippNew();
  std::vector<const char*> names{no_preset};
  for (const auto& name : preset_names) names.push_back(name.c_str());
  ippAddStrings(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD,
                (std::string(preset_attribute) + "-supported").c_str(),
                static_cast<int>(names.size()), nullptr, names.data());
  ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD,
               (std::string(preset_attribute) + "-default").c_str(), nullptr, no_preset);
  for (const char* name : {text_attribute, tone_attribute, mimic_attribute, threads_attribute}) {
    ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_TEXT, (std::string(name) + "-default").c_str(),
                 nullptr, "");
  }
  return attrs;
}

}  // namespace colorphrase::printer_app
