// SPDX-License-Identifier: Apache-2.0
#include "job_settings.h"

#include <cups/cups.h>

#include <cstring>
#include <string_view>

#include "ppd_phrase.h"

namespace colorphrase::cups {

settings_report read_job_settings(const char* options, const char* ppd_path) {
  settings_report report;
  cups_option_t* list = nullptr;
  const int count = cupsParseOptions(options != nullptr ? options : "", 0, &list);

  for (int i = 0; i < count; ++i) {
    const std::string_view name = list[i].name;
    const char* value = list[i].value;
    if (name == text_option) {
      report.settings.text = value;
      report.settings.text_source = text_option;
    } else if (name == tone_option) {
      report.settings.tone = read_numbers<6>(tone_option, value, report.errors);
    } else if (name == mimic_option) {
      report.settings.mimic = read_numbers<19>(mimic_option, value, report.errors);
    } else if (name.starts_with("colorphrase")) {
      report.warnings.push_back("unknown option " + std::string(name) + " ignored (known: " +
                                text_option + ", " + tone_option + ", " + mimic_option + ")");
    }
  }
  for (auto& phrase : phrases_from_ppd(ppd_path, count, list, report.warnings)) {
    if (report.settings.text) {
      report.warnings.push_back("the phrase of " + phrase.source + " is ignored: the job's " +
                                report.settings.text_source + " is used");
      continue;
    }
    report.settings.text = std::move(phrase.text);
    report.settings.text_source = std::move(phrase.source);
  }
  cupsFreeOptions(count, list);
  return report;
}

}  // namespace colorphrase::cups
