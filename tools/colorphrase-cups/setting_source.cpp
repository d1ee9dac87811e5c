// SPDX-License-Identifier: Apache-2.0
#include "setting_source.h"

#include <algorithm>
#include <vector>

#include "common/preset_file.h"

namespace colorphrase::cups {

namespace {

// Turns a named preset into a setting_source: the name is checked, the preset looked up, then its
// phrase, tone and mimic numbers are carried over. to_array gives nullopt for a missing list or
// one whose length is not N, so the copy cannot run past the fixed array.
template <size_t N>
std::optional<std::array<float, N>> to_array(const std::optional<std::vector<float>>& values) {
  if (!values || values->size() != N) return std::nullopt;
  std::array<float, N> out{};
  std::copy(values->begin(), values->end(), out.begin());
  return out;
}

}  // namespace

std::optional<setting_source> preset_source(const std::string& name, bool named_by_job,
                                            std::string* error, const std::string& folder) {
  // A name that fails here is turned away before any folder is searched.
  if (!tools::is_preset_name(name)) {
    *error = "\"" + name + "\" is not a preset name (letters, digits, '-' and '_')";
    return std::nullopt;
  }
  tools::preset_error why;
  auto found = tools::find_preset(name, tools::preset_folder(folder), &why);
  if (!found) {
    *error = why.message;
    return std::nullopt;
  }
  setting_source out;
  out.label = (named_by_job ? "preset \"" : "the queue's default preset \"") + name + "\"";
  out.named_by_job = named_by_job;
  out.text = std::move(found->phrase);
  out.tone = to_array<6>(found->tone);
  out.mimic = to_array<19>(found->mimic);
  return out;
}

}  // namespace colorphrase::cups
