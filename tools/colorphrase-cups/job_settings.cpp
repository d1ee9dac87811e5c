// SPDX-License-Identifier: Apache-2.0
#include "job_settings.h"

#include <cups/cups.h>

#include <cstring>
#include <string_view>

#include "common/band_queue.h"
#include "ppd_phrase.h"

namespace colorphrase::cups {

// A thread count changes no byte, so a wrong one is a warning and the default is used.
size_t read_thread_count(const char* value, std::vector<std::string>& warnings) {
  const std::string_view text = value;
  size_t count = 0;
  // Checked before std::stoul, which would accept a sign or leading spaces and throw on text
  // without digits. Four digits cannot overflow; "12345" fails here, while "0" passes and is
  // refused by the range check below.
  const bool digits =
      !text.empty() && text.size() <= 4 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits) count = std::stoul(std::string(text));
  if (count >= 1 && count <= tools::max_band_threads) return count;
  warnings.push_back(std::string(threads_option) + ": \"" + std::string(text) +
                     "\" is not a whole number from 1 to " +
                     std::to_string(tools::max_band_threads) + "; the cores available are used");
  return 0;
}

void choose_settings(const std::vector<setting_source>& sources, settings_report& report) {
  job_settings& settings = report.settings;
  // The winner of each part, kept as a pointer into `sources` so that later messages can name it.
  // The parts are decided separately: the phrase may come from one source and the tone settings
  // from another.
  const setting_source* text_from = nullptr;
  const setting_source* tone_from = nullptr;
  const setting_source* mimic_from = nullptr;
  auto take = [&](const auto& part, auto& into, const setting_source*& winner,
                  const setting_source& source, const char* part_name) {
    // A source without this part neither wins nor is reported.
    if (!part) return;
    if (winner == nullptr) {
      winner = &source;
      into = *part;
      return;
    }
    const std::string what = std::string("the ") + part_name + " of " + source.label;
    // The verb follows the part's name: "the tone settings of ... are", "the phrase of ... is".
    const char* verb = std::string_view(part_name).ends_with('s') ? " are " : " is ";
    const std::string used = (winner->named_by_job ? "the job's " : "") + winner->label;
    if (source.named_by_job) {
      report.warnings.push_back(what + verb + "ignored: " + used + " is used");
    } else {
      report.notes.push_back(what + verb + "replaced by " + used);
    }
  };
  for (const auto& source : sources) {
    take(source.text, settings.text, text_from, source, "phrase");
    take(source.tone, settings.tone, tone_from, source, "tone settings");
    take(source.mimic, settings.mimic, mimic_from, source, "mimic block");
  }
  // Without a phrase, text_source stays empty.
  if (text_from != nullptr) settings.text_source = text_from->label;
}

settings_report read_job_settings(const char* options, const char* ppd_path) {
  settings_report report;
  cups_option_t* list = nullptr;
  const int count = cupsParseOptions(options != nullptr ? options : "", 0, &list);

  // In the order of precedence: the job's own options, then the PPD's custom text, then the
  // job's preset, then the PPD's preset.
  std::vector<setting_source> sources;
  // Held back from `sources` because it ranks below the PPD's custom text, which is not looked up
  // until the loop has ended.
  std::optional<setting_source> named_preset;
  for (int i = 0; i < count; ++i) {
    const std::string_view name = list[i].name;
    const char* value = list[i].value;
    setting_source source;
    source.label = std::string(name);
    if (name == text_option) {
      source.text = value;
    } else if (name == tone_option) {
      // A bad value leaves the part empty and adds an error. The source is still pushed, but
      // choose_settings skips its empty part, so a lower source may fill it; the error is what
      // makes the caller pass the pages through.
      source.tone = read_numbers<6>(tone_option, value, report.errors);
    } else if (name == mimic_option) {
      source.mimic = read_numbers<19>(mimic_option, value, report.errors);
    } else if (name == preset_name_option) {
      std::string why;
      named_preset = preset_source(value, true, &why);
      if (!named_preset) report.errors.push_back(std::string(preset_name_option) + ": " + why);
      continue;
    } else if (name == threads_option) {
      // Goes straight into the settings, since no other source can supply a thread count and there
      // is nothing to rank.
      report.settings.threads = read_thread_count(value, report.warnings);
      continue;
    } else {
      // The string also carries options meant for others, such as media, which are skipped
      // silently. The match is case-sensitive: "colorphrase-txt" draws a warning,
      // "ColorphraseText" does not.
      if (name.starts_with("colorphrase")) {
        report.warnings.push_back("unknown option " + std::string(name) + " ignored (known: " +
                                  text_option + ", " + tone_option + ", " + mimic_option + ", " +
                                  preset_name_option + ", " + threads_option + ")");
      }
      continue;
    }
    // An option given twice: the later one counts, as cupsParseOptions keeps only one.
    sources.push_back(std::move(source));
  }
  auto from_ppd = phrases_from_ppd(ppd_path, count, list, report.warnings);
  // Freed only now because the PPD lookup still reads the list. The names and values viewed in the
  // loop point into it and end here.
  cupsFreeOptions(count, list);
  // The order of this list is the precedence, since choose_settings gives each part to the first
  // source that has it. The job's own options are already in front.
  for (auto* source : {&from_ppd.custom_text, &named_preset, &from_ppd.preset})
    if (*source) sources.push_back(std::move(**source));
  // Called once `sources` is complete, as it keeps pointers to the elements while it runs.
  choose_settings(sources, report);
  return report;
}

}  // namespace colorphrase::cups
