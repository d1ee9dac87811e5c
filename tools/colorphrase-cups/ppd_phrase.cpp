// SPDX-License-Identifier: Apache-2.0
#include "ppd_phrase.h"

// libcups marks the PPD's options with the job's choices; its PPD functions are deprecated in
// favour of IPP printer attributes, which a print dialog does not offer as a phrase list.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include <cstring>

namespace colorphrase::cups {

namespace {

// Looks up the custom text and the preset that are marked in the printer's PPD. The defaults are
// marked first and the job's options over them, so one lookup serves both. A mark does not tell
// who made it, so the job's options are asked separately, and the answer goes into each result's
// label and named_by_job. Both settings may come back together; no choice between them is made
// here.
bool job_names(const char* option, int option_count, cups_option_t* options);

bool job_names_our_options(int option_count, cups_option_t* options) {
  return job_names(preset_option, option_count, options) ||
         job_names(custom_text_option, option_count, options);
}

// Whether the job's options name `option`: if not, its choice is the queue's default.
bool job_names(const char* option, int option_count, cups_option_t* options) {
  return cupsGetOption(option, option_count, options) != nullptr;
}

std::optional<setting_source> custom_text(ppd_file_t* ppd, bool named_by_job) {
  const ppd_choice_t* choice = ppdFindMarkedChoice(ppd, custom_text_option);
  // Any other marked choice means that no text was typed in, which is not a problem and gives no
  // warning.
  if (choice == nullptr || std::strcmp(choice->choice, "Custom") != 0) return std::nullopt;
  ppd_coption_t* custom = ppdFindCustomOption(ppd, custom_text_option);
  ppd_cparam_t* param = custom != nullptr ? ppdFirstCustomParam(custom) : nullptr;
  // The current value is a union, so the type has to be checked before custom_string is read.
  if (param == nullptr || param->type != PPD_CUSTOM_STRING ||
      param->current.custom_string == nullptr) {
    return std::nullopt;
  }
  setting_source out;
  out.label = named_by_job ? custom_text_option : "the queue's default ColorphraseText";
  out.named_by_job = named_by_job;
  out.text = param->current.custom_string;
  return out;
}

std::optional<setting_source> preset(ppd_file_t* ppd, bool named_by_job,
                                     std::vector<std::string>& warnings) {
  const ppd_choice_t* choice = ppdFindMarkedChoice(ppd, preset_option);
  if (choice == nullptr || std::strcmp(choice->choice, "None") == 0) return std::nullopt;
  // The choice's name is the attribute's specifier: the choice WarmSkin finds the line
  // "*ColorphrasePresetText WarmSkin". A line in the PPD wins over a presets file of the same
  // name.
  ppd_attr_t* attr = ppdFindAttr(ppd, preset_text_attribute, choice->choice);
  if (attr != nullptr && attr->value != nullptr) {
    setting_source out;
    out.label = (named_by_job ? "preset \"" : "the queue's default preset \"") +
                std::string(choice->choice) + "\"";
    out.named_by_job = named_by_job;
    out.text = attr->value;
    return out;
  }
  std::string why;
  auto from_file = preset_source(choice->choice, named_by_job, &why);
  if (!from_file) {
    // The preset is dropped with a warning, and the caller gets an empty optional as if none were
    // chosen.
    warnings.push_back(std::string("preset \"") + choice->choice + "\" has no *" +
                       preset_text_attribute + " line in the PPD and no presets file (" + why +
                       "); it is ignored");
  }
  return from_file;
}

}  // namespace

ppd_choices phrases_from_ppd(const char* ppd_path, int option_count, cups_option_t* options,
                             std::vector<std::string>& warnings) {
  ppd_choices out;
  // An unset path and an empty one are treated alike: nothing is opened.
  ppd_file_t* ppd = ppd_path != nullptr && *ppd_path != '\0' ? ppdOpenFile(ppd_path) : nullptr;
  if (ppd == nullptr) {
    // Without a PPD the queue's defaults cannot be known, so only a job that names one of the
    // options is told that it loses something.
    if (job_names_our_options(option_count, options)) {
      warnings.push_back(std::string("the job names ") + preset_option + " or " +
                         custom_text_option + ", which need the printer's PPD, and " +
                         (ppd_path == nullptr ? std::string("none is given (PPD is not set)")
                                              : std::string("it cannot be read: ") + ppd_path) +
                         "; they are ignored");
    }
    return out;
  }
  // The order matters: marking the defaults after the job's options would put the queue's choices
  // back.
  ppdMarkDefaults(ppd);
  cupsMarkOptions(ppd, option_count, options);
  out.custom_text = custom_text(ppd, job_names(custom_text_option, option_count, options));
  out.preset = preset(ppd, job_names(preset_option, option_count, options), warnings);
  // Closed only after both lookups, because the choices, parameters and attributes they read
  // belong to the open PPD.
  ppdClose(ppd);
  return out;
}

}  // namespace colorphrase::cups
