// SPDX-License-Identifier: Apache-2.0
#include "job_settings_reader.h"

#include <optional>
#include <string>

#include "queue_options.h"

namespace colorphrase::printer_app {

namespace {

// A value of the job's own attributes, or of the queue's NAME-default; an empty text counts as
// not given.
class setting_source {
 public:
  explicit setting_source(pappl_job_t* job)
      : job_(job), defaults_(papplPrinterGetDriverAttributes(papplJobGetPrinter(job))) {}
  ~setting_source() { ippDelete(defaults_); }
  setting_source(const setting_source&) = delete;
  setting_source& operator=(const setting_source&) = delete;

  std::optional<std::string> job(const char* name) const {
    return value_of(papplJobGetAttribute(job_, name));
  }
  std::optional<std::string> queue(const char* name) const {
    return value_of(
        ippFindAttribute(defaults_, (std::string(name) + "-default").c_str(), IPP_TAG_ZERO));
  }
  std::optional<std::string> job_or_queue(const char* name) const {
    auto value = job(name);
    return value ? value : queue(name);
  }

 private:
  static std::optional<std::string> value_of(ipp_attribute_t* attr) {
    const char* text = attr != nullptr ? ippGetString(attr, 0, nullptr) : nullptr;
    if (text == nullptr || *text == '\0') return std::nullopt;
    return std::string(text);
  }

  pappl_job_t* job_;
  ipp_t* defaults_;
};

struct phrase_choice {
  std::string text;
  std::string source;
};

// The preset named `name`, or nullopt with a warning when the queue has none of that name.
std::optional<phrase_choice> preset_phrase(const std::string& name, const char* whose,
                                           const preset_list& presets,
                                           std::vector<std::string>& warnings) {
  if (name == no_preset) return std::nullopt;
  if (const preset* p = presets.find(name)) {
    return phrase_choice{p->text, std::string(whose) + " preset \"" + name + "\""};
  }
  std::string known;
  for (const auto& p : presets.presets) known += (known.empty() ? "" : ", ") + p.name;
  warnings.push_back(std::string(whose) + " preset \"" + name + "\" is not one of this queue's (" +
                     (known.empty() ? std::string("it has none") : known) + "); it is ignored");
  return std::nullopt;
}

}  // namespace

cups::settings_report read_job_settings(pappl_job_t* job, const preset_list& presets) {
  cups::settings_report report;
  const setting_source source(job);

  if (auto tone = source.job_or_queue(tone_attribute)) {
    report.settings.tone = cups::read_numbers<6>(tone_attribute, tone->c_str(), report.errors);
  }
  if (auto mimic = source.job_or_queue(mimic_attribute)) {
    report.settings.mimic = cups::read_numbers<19>(mimic_attribute, mimic->c_str(), report.errors);
  }

  // Every phrase the job and the queue name, the winner first.
  std::vector<phrase_choice> phrases;
  if (auto text = source.job(text_attribute)) phrases.push_back({*text, text_attribute});
  const auto job_preset = source.job(preset_attribute);
  if (job_preset) {
    if (auto p = preset_phrase(*job_preset, "the job's", presets, report.warnings)) {
      phrases.push_back(std::move(*p));
    }
  }
  if (job_preset != no_preset) {
    if (auto text = source.queue(text_attribute)) {
      phrases.push_back({*text, std::string("the queue's default ") + text_attribute});
    }
    if (auto name = source.queue(preset_attribute)) {
      if (auto p = preset_phrase(*name, "the queue's default", presets, report.warnings)) {
        phrases.push_back(std::move(*p));
      }
    }
  }
  if (phrases.empty()) return report;
  report.settings.text = phrases.front().text;
  report.settings.text_source = phrases.front().source;
  // Only the job's own choices are worth a word: a queue default left out is the usual case.
  for (size_t i = 1; i < phrases.size(); ++i) {
    if (phrases[i].source.starts_with("the queue's")) break;
    report.warnings.push_back("the phrase of " + phrases[i].source +
                              " is ignored: " + phrases.front().source + " is used");
  }
  return report;
}

}  // namespace colorphrase::printer_app
