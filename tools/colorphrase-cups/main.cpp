// SPDX-License-Identifier: Apache-2.0
// colorphrase-cups: a CUPS filter that runs every raster page of a job through the colour
// pipeline, with the phrase, tone settings and mimic block given as job options.
//
//   colorphrase-cups job user title copies options [file]
//
// Raster comes from `file` or standard input and goes to standard output. Messages follow the
// CUPS convention on standard error. A page the pipeline cannot take, or a job whose options
// are wrong, passes through unchanged: colour settings must never stop a job from printing. A
// page whose header is broken, or that the output's encoding cannot carry, ends the job after
// the pages before it (raster_pass.h).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "common/band_queue.h"
#include "common/core_interface.h"
#include "filter_log.h"
#include "job_settings.h"
#include "phrase_limits.h"
#include "phrase_log.h"
#include "raster_pass.h"

namespace {

using colorphrase::cups::log_level;
using colorphrase::cups::log_message;

std::string stage_list(const colorphrase::cups::job_settings& settings) {
  std::string out;
  auto add = [&](bool present, const char* name) {
    if (!present) return;
    if (!out.empty()) out += ", ";
    out += name;
  };
  add(settings.mimic.has_value(), "mimic block");
  add(settings.tone.has_value(), "tone settings");
  add(settings.text.has_value(), "phrase");
  return out;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 6 && argc != 7) {
    std::fputs("Usage: colorphrase-cups job user title copies options [file]\n", stderr);
    return 1;
  }

  const auto report = colorphrase::cups::read_job_settings(argv[5], std::getenv("PPD"));
  for (const auto& note : report.notes) log_message(log_level::info, note);
  for (const auto& warning : report.warnings) log_message(log_level::warning, warning);
  for (const auto& error : report.errors) {
    log_message(log_level::error, error + "; the pages pass through unchanged");
  }

  int input = 0;
  if (argc == 7) {
    input = ::open(argv[6], O_RDONLY | O_CLOEXEC);
    if (input < 0) {
      log_message(log_level::error,
                  std::string("cannot open ") + argv[6] + ": " + std::strerror(errno));
      return 1;
    }
  }

  const auto& settings = report.settings;
  // More threads than cores only share them; the job's count is a most.
  const size_t cores = colorphrase::tools::available_cores();
  const size_t threads = settings.threads == 0 ? cores : std::min(settings.threads, cores);
  // The pass is prepared once per job: the phrase is read here, not per page or line.
  std::optional<colorphrase::prepared_pass> pass;
  std::optional<colorphrase::cups::capped_phrase> phrase;
  const char* text = nullptr;
  if (report.errors.empty() && settings.any()) {
    if (settings.text) {
      phrase = colorphrase::cups::cap_phrase(*settings.text);
      colorphrase::cups::log_phrase(*phrase, settings.text_source);
      text = phrase->text.c_str();
    }
    pass.emplace(settings.mimic ? settings.mimic->data() : nullptr,
                 settings.tone ? settings.tone->data() : nullptr, phrase ? &text : nullptr);
    // A job's pages share their colours: each is computed once for the whole job, on whichever
    // thread meets it first, with the bytes of computing it every time (two photograph pages:
    // 0.081 s against 0.094 s with a memo per call on 4 threads, 0.116 against 0.150 on 2).
    if (!pass->keep_colours_across_calls())
      log_message(log_level::debug, "colours are computed afresh on every band");
    if (phrase) {
      const size_t read =
          text == nullptr ? phrase->text.size() : static_cast<size_t>(text - phrase->text.c_str());
      log_message(log_level::debug, "phrase read to byte " + std::to_string(read) + " of " +
                                        std::to_string(phrase->text.size()));
    }
    log_message(log_level::debug, "applying " + stage_list(settings) + " to 8-bit RGB pages");
  } else if (report.errors.empty()) {
    log_message(log_level::debug, "no colorphrase options; the pages pass through unchanged");
  }

  if (pass) log_message(log_level::debug, "adjusting on " + std::to_string(threads) + " threads");
  const auto outcome = colorphrase::cups::filter_raster(input, 1, pass ? &*pass : nullptr, threads);
  log_message(log_level::debug, std::to_string(outcome.pages) +
                                    (outcome.pages == 1 ? " page" : " pages") + " written");
  if (input > 0) ::close(input);
  return outcome.ok ? 0 : 1;
}
