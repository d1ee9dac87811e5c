// SPDX-License-Identifier: Apache-2.0
#include "serve/api_request.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "common/adjustment_inputs.h"
#include "common/number_list.h"

namespace colorphrase::serve {

namespace {

using json = nlohmann::json;

// A list of `count` numbers: a JSON array, or text in the form the command line takes (commas
// or blanks, '#' comments), read by the same parser so that the numbers are the same floats.
std::optional<std::vector<float>> read_numbers(const json& value, const char* name, size_t count,
                                               std::string* error) {
  const std::string what = std::string(name) + ": ";
  if (value.is_string()) {
    std::string reason;
    // The parser gets `count` too, and its reason for a refusal is wrapped with the member's name
    // and the count that is needed.
    auto numbers =
        tools::parse_number_list(tools::strip_comments(value.get<std::string>()), count, &reason);
    if (!numbers) *error = what + reason + " (" + std::to_string(count) + " numbers are needed)";
    return numbers;
  }
  // The length is settled before an element is read, so the loop below meets exactly `count`
  // items; an object or a lone number is refused here too.
  if (!value.is_array() || value.size() != count) {
    *error = what + "expected " + std::to_string(count) + " numbers";
    return std::nullopt;
  }
  std::vector<float> numbers;
  for (const json& item : value) {
    // The type is tested first because get<double>() throws on a string or an object, and nothing
    // here catches it.
    if (!item.is_number() || !std::isfinite(item.get<double>())) {
      *error = what + "expected " + std::to_string(count) + " finite numbers";
      return std::nullopt;
    }
    numbers.push_back(static_cast<float>(item.get<double>()));
  }
  return numbers;
}

// A whole number from `least` to `most` (pixels, a rule's place), in any JSON form (1e3 is
// 1000). A width past `most` is clamped, since any width from the image's own up means the same.
std::optional<int> read_count(const json& value, const std::string& name, long long least,
                              bool clamp_high, std::string* error) {
  constexpr double most = 1'000'000;
  // A value that is not a number becomes 0.5, which fails the whole-number test below, so a string
  // or a list gets the same message as 2.5.
  const double number = value.is_number() ? value.get<double>() : 0.5;
  const bool whole = std::isfinite(number) && std::floor(number) == number;
  if (!whole || number < static_cast<double>(least) || (number > most && !clamp_high)) {
    *error =
        name + ": expected a whole number" + (least > 0 ? ", at least 1" : " from 0 to 1000000");
    return std::nullopt;
  }
  // With `clamp_high` the bound is the largest int rather than `most`: 1500000 passes unchanged,
  // and 1e12 becomes 2147483647, which keeps the cast within int's range. Without it, the test
  // above has already held the number to `most`.
  return static_cast<int>(std::min(number, clamp_high ? std::numeric_limits<int>::max() : most));
}

}  // namespace

// Defaults stand in `parsed.request` until a member replaces them. The first refused member ends
// the parse with `error` set and the request partly filled, so `error` must be looked at before
// the request is used.
parsed_request parse_render_request(std::string_view body) {
  parsed_request parsed;
  render_request& request = parsed.request;
  std::string& error = parsed.error;
  // The final false turns parse exceptions off: malformed text gives a discarded value, which is
  // tested next.
  const json root = json::parse(body.begin(), body.end(), nullptr, false);
  if (root.is_discarded()) {
    error = "the body is not valid JSON";
    return parsed;
  }
  if (!root.is_object()) {
    error = "the body must be a JSON object such as {\"image\": \"chart\", \"phrase\": \"...\"}";
    return parsed;
  }
  for (const auto& [key, value] : root.items()) {
    if (value.is_null()) continue;
    parsed.member = key;  // kept only when the member is refused
    if (key == "image" || key == "phrase" || key == "view" || key == "format" || key == "name" ||
        key == "description") {
      if (!value.is_string()) {
        error = key + ": expected a string";
        return parsed;
      }
      const std::string text = value.get<std::string>();
      if (key == "image") {
        request.image = text;
      } else if (key == "phrase") {
        if (text.find('\0') != std::string::npos) {
          error = "phrase: the text holds a NUL byte, where the library would stop reading";
          return parsed;
        }
        request.inputs.phrase = text;
      } else if (key == "format") {
        request.format = text;
      } else if (key == "name") {
        request.name = text;
      } else if (key == "description") {
        request.description = text;
      } else if (text == "after" || text == "before" || text == "change" || text == "weight") {
        // Only the four words get this far, so the last arm can stand for "weight" without a test;
        // a new view needs its word in the condition above as well as here.
        request.view = text == "after"    ? render_view::after
                       : text == "before" ? render_view::before
                       : text == "change" ? render_view::change
                                          : render_view::weight;
      } else {
        error = "view: expected \"after\", \"before\", \"change\" or \"weight\"";
        return parsed;
      }
    } else if (key == "tone") {
      request.inputs.tone = read_numbers(value, "tone", tools::tone_count, &error);
      if (!request.inputs.tone) return parsed;
    } else if (key == "mimic") {
      request.inputs.mimic = read_numbers(value, "mimic", tools::mimic_count, &error);
      if (!request.inputs.mimic) return parsed;
    } else if (key == "width" || key == "x" || key == "y" || key == "rule") {
      const bool width = key == "width";
      // A width starts at 1 and is clamped when large; x, y and rule start at 0 and are refused
      // past 1000000.
      const std::optional<int> count = read_count(value, key, width ? 1 : 0, width, &error);
      if (!count) return parsed;
      if (key == "width") request.width = count;
      if (key == "x") request.x = count;
      if (key == "y") request.y = count;
      if (key == "rule") request.rule = static_cast<size_t>(*count);
    } else {
      error = "unknown member \"" + key +
              "\" (the members are image, phrase, tone, mimic, width, view, format, rule, x, y, "
              "name and description)";
      parsed.unknown_member = true;
      return parsed;
    }
  }
  // Every member was accepted, so the name left by the last one is removed; otherwise a good
  // request would seem to carry a refused member.
  parsed.member.clear();
  return parsed;
}

}  // namespace colorphrase::serve
