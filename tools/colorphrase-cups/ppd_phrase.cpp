// SPDX-License-Identifier: Apache-2.0
#include "ppd_phrase.h"

// libcups marks the PPD's options with the job's choices; its PPD functions are deprecated in
// favour of IPP printer attributes, which a print dialog does not offer as a phrase list.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include <cstring>

namespace colorphrase::cups {

namespace {

bool job_names_our_options(int option_count, cups_option_t* options) {
  return cupsGetOption(preset_option, option_count, options) != nullptr ||
         cupsGetOption(custom_text_option, option_count, options) != nullptr;
}

std::optional<ppd_phrase> custom_text(ppd_file_t* ppd) {
  const ppd_choice_t* choice = ppdFindMarkedChoice(ppd, custom_text_option);
  if (choice == nullptr || std::strcmp(choice->choice, "Custom") != 0) return std::nullopt;
  ppd_coption_t* custom = ppdFindCustomOption(ppd, custom_text_option);
  ppd_cparam_t* param = custom != nullptr ? ppdFirstCustomParam(custom) : nullptr;
  if (param == nullptr || param->type != PPD_CUSTOM_STRING ||
      param->current.custom_string == nullptr) {
    return std::nullopt;
  }
  return ppd_phrase{param->current.custom_string, custom_text_option};
}

std::optional<ppd_phrase> preset(ppd_file_t* ppd, std::vector<std::string>& warnings) {
  const ppd_choice_t* choice = ppdFindMarkedChoice(ppd, preset_option);
  if (choice == nullptr || std::strcmp(choice->choice, "None") == 0) return std::nullopt;
  const std::string source = std::string("preset \"") + choice->choice + "\"";
  ppd_attr_t* attr = ppdFindAttr(ppd, preset_text_attribute, choice->choice);
  if (attr == nullptr || attr->value == nullptr) {
    warnings.push_back(source + " has no *" + preset_text_attribute +
                       " line in the PPD; it is ignored");
    return std::nullopt;
  }
  return ppd_phrase{attr->value, source};
}

}  // namespace

std::vector<ppd_phrase> phrases_from_ppd(const char* ppd_path, int option_count,
                                         cups_option_t* options,
                                         std::vector<std::string>& warnings) {
  std::vector<ppd_phrase> out;
  ppd_file_t* ppd = ppd_path != nullptr && *ppd_path != '\0' ? ppdOpenFile(ppd_path) : nullptr;
  if (ppd == nullptr) {
    if (job_names_our_options(option_count, options)) {
      warnings.push_back(std::string("the job names ") + preset_option + " or " +
                         custom_text_option + ", which need the printer's PPD, and " +
                         (ppd_path == nullptr ? std::string("none is given (PPD is not set)")
                                              : std::string("it cannot be read: ") + ppd_path) +
                         "; they are ignored");
    }
    return out;
  }
  ppdMarkDefaults(ppd);
  cupsMarkOptions(ppd, option_count, options);
  if (auto text = custom_text(ppd)) out.push_back(std::move(*text));
  if (auto text = preset(ppd, warnings)) out.push_back(std::move(*text));
  ppdClose(ppd);
  return out;
}

}  // namespace colorphrase::cups
