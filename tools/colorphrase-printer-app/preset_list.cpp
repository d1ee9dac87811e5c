// SPDX-License-Identifier: Apache-2.0
#include "preset_list.h"

// The presets live in the filter's PPD; libcups reads it (its PPD functions are deprecated in
// favour of IPP attributes, which hold no phrase list).
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include <cerrno>
#include <cstring>

#include "common/ascii_case.h"
#include "ppd_phrase.h"

namespace colorphrase::printer_app {

// Builds the preset list from a PPD by pairing each choice of the preset option with the text
// attribute of the same name, keeping the file's order. find compares exactly against names stored
// in lower case, so "WarmSkin" finds nothing where "warmskin" does. The pointer it returns is into
// `presets` and lasts only until that vector changes.
const preset* preset_list::find(const std::string& name) const {
  for (const auto& p : presets) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

preset_list read_presets(const std::string& path, std::vector<std::string>& skipped) {
  preset_list out;
  out.source = path;
  ppd_file_t* ppd = ppdOpenFile(path.c_str());
  if (ppd == nullptr) {
    int line = 0;
    const ppd_status_t status = ppdLastError(&line);
    out.error = status == PPD_FILE_OPEN_ERROR
                    ? std::string("cannot open ") + path + ": " + std::strerror(errno)
                    : path + ": " + ppdErrorString(status) + " on line " + std::to_string(line);
    return out;
  }
  // A PPD without this option gives an empty list and no error.
  if (ppd_option_t* option = ppdFindOption(ppd, cups::preset_option)) {
    for (int i = 0; i < option->num_choices; ++i) {
      const ppd_choice_t& choice = option->choices[i];
      if (std::strcmp(choice.choice, "None") == 0) continue;
      // The lookup uses the choice as the PPD spells it; lower case comes only with the stored
      // name.
      ppd_attr_t* attr = ppdFindAttr(ppd, cups::preset_text_attribute, choice.choice);
      if (attr == nullptr || attr->value == nullptr) {
        skipped.push_back(std::string("preset \"") + choice.choice + "\" of " + path + " has no *" +
                          cups::preset_text_attribute + " line; it is not offered");
        continue;
      }
      // The strings are copied here, before ppdClose frees the choice and the attribute.
      out.presets.push_back({tools::ascii_lower(choice.choice), choice.text, attr->value});
    }
  }
  ppdClose(ppd);
  return out;
}

}  // namespace colorphrase::printer_app
