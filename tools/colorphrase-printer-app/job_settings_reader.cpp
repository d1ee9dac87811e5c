// SPDX-License-Identifier: Apache-2.0
#include "job_settings_reader.h"

#include <optional>
#include <vector>

#include "queue_options.h"

namespace colorphrase::printer_app {

namespace {

// The values of one job's attributes, or of its queue's NAME-default; an empty text counts as
// not given.
class attribute_reader {
 public:
  explicit attribute_reader(pappl_job_t* job)
      : job_(job), defaults_(papplPrinterGetDriverAttributes(papplJobGetPrinter(job))) {}
  // The reader owns the attribute set it got from the printer and frees it here; copying is
  // deleted because two readers would free the same set.
  ~attribute_reader() { ippDelete(defaults_); }
  attribute_reader(const attribute_reader&) = delete;
  attribute_reader& operator=(const attribute_reader&) = delete;

  // With of_job false the name gets "-default" added, so colorphrase-text is looked up as
  // colorphrase-text-default. IPP_TAG_ZERO accepts an attribute of any value type; one without a
  // string value ends as nullopt, like a missing one.
  std::optional<std::string> value(const char* name, bool of_job) const {
    ipp_attribute_t* attr =
        of_job
            ? papplJobGetAttribute(job_, name)
            : ippFindAttribute(defaults_, (std::string(name) + "-default").c_str(), IPP_TAG_ZERO);
    const char* text = attr != nullptr ? ippGetString(attr, 0, nullptr) : nullptr;
    if (text == nullptr || *text == '\0') return std::nullopt;
    return std::string(text);
  }

 private:
  pappl_job_t* job_;
  ipp_t* defaults_;
};

// The job's (or the queue's) own phrase, tone settings and mimic block, one source each.
void add_attribute_sources(const attribute_reader& reader, bool of_job,
                           std::vector<cups::setting_source>& sources,
                           std::vector<std::string>& errors) {
  const std::string whose = of_job ? "" : "the queue's default ";
  // Each part gets a source of its own, so a message can name the attribute it came from.
  auto source = [&](const char* name) {
    cups::setting_source s;
    s.label = whose + name;
    s.named_by_job = of_job;
    return s;
  };
  if (auto text = reader.value(text_attribute, of_job)) {
    auto s = source(text_attribute);
    s.text = std::move(*text);
    sources.push_back(std::move(s));
  }
  if (auto tone = reader.value(tone_attribute, of_job)) {
    auto s = source(tone_attribute);
    // Problems with the numbers are added to `errors` under the source's label; the source is
    // pushed either way.
    s.tone = cups::read_numbers<6>(s.label.c_str(), tone->c_str(), errors);
    sources.push_back(std::move(s));
  }
  if (auto mimic = reader.value(mimic_attribute, of_job)) {
    auto s = source(mimic_attribute);
    s.mimic = cups::read_numbers<19>(s.label.c_str(), mimic->c_str(), errors);
    sources.push_back(std::move(s));
  }
}

void add_preset_source(const std::string& name, bool of_job, const std::string& folder,
                       std::vector<cups::setting_source>& sources,
                       std::vector<std::string>& errors) {
  std::string why;
  // The reason is put behind the attribute's name, with the same "the queue's default " in front
  // that the other labels use.
  if (auto preset = cups::preset_source(name, of_job, &why, folder)) {
    sources.push_back(std::move(*preset));
  } else {
    errors.push_back(std::string(of_job ? "" : "the queue's default ") + preset_attribute + ": " +
                     why);
  }
}

}  // namespace

// Sources are pushed in order of priority, job before queue and single attributes before the
// preset, and choose_settings relies on that order. Moving a block here changes which value wins.
cups::settings_report read_job_settings(pappl_job_t* job, const std::string& preset_folder) {
  cups::settings_report report;
  const attribute_reader reader(job);
  std::vector<cups::setting_source> sources;
  add_attribute_sources(reader, true, sources, report.errors);
  const auto job_preset = reader.value(preset_attribute, true);
  if (job_preset && *job_preset != no_preset) {
    add_preset_source(*job_preset, true, preset_folder, sources, report.errors);
  }
  // An empty optional differs from any value, so a job that names no preset still takes the
  // queue's defaults; only an explicit no_preset skips them.
  if (job_preset != no_preset) {
    add_attribute_sources(reader, false, sources, report.errors);
    const auto queue_preset = reader.value(preset_attribute, false);
    if (queue_preset && *queue_preset != no_preset) {
      add_preset_source(*queue_preset, false, preset_folder, sources, report.errors);
    }
  }
  cups::choose_settings(sources, report);
  // The job's own count, else the queue's; neither changes a byte.
  auto threads = reader.value(threads_attribute, true);
  // This stands outside the block above, so the queue's thread count applies even to a job that
  // turned the queue's colour settings off. Problems with the count go to the warnings, not the
  // errors.
  if (!threads) threads = reader.value(threads_attribute, false);
  if (threads) report.settings.threads = cups::read_thread_count(threads->c_str(), report.warnings);
  return report;
}

}  // namespace colorphrase::printer_app
