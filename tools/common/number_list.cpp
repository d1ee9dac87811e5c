// SPDX-License-Identifier: Apache-2.0
#include "number_list.h"

#include <charconv>
#include <cmath>

namespace colorphrase::tools {

namespace {

// Reads a list of floats from text and writes floats and doubles as short decimals.
// parse_number_list walks the text once, skipping blanks, noting commas and handing each token to
// std::from_chars. The first problem ends it with a message and nullopt, so a partial list is
// never returned. The count is compared only once the whole text has been read.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

void set_error(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
}

}  // namespace

std::optional<std::vector<float>> parse_number_list(std::string_view text, size_t expected_count,
                                                    std::string* error) {
  std::vector<float> values;
  size_t i = 0;
  bool comma_pending = false;  // a comma was seen since the last number
  while (true) {
    while (i < text.size() && is_blank(text[i])) ++i;
    if (i == text.size()) break;
    if (text[i] == ',') {
      // A comma needs a number since the previous comma or the start: "1,,2" fails with "empty
      // item 2" and ",1" with "empty item 1".
      if (values.empty() || comma_pending) {
        set_error(error, "empty item " + std::to_string(values.size() + 1));
        return std::nullopt;
      }
      comma_pending = true;
      ++i;
      continue;
    }
    size_t token_end = i;
    while (token_end < text.size() && !is_blank(text[token_end]) && text[token_end] != ',')
      ++token_end;
    std::string_view token = text.substr(i, token_end - i);
    const size_t item = values.size() + 1;
    // from_chars takes no leading plus; a sign alone or a doubled sign is still refused below.
    std::string_view digits = token;
    if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-' && digits[1] != '+')
      digits.remove_prefix(1);
    float value = 0.0f;
    const auto [stop, status] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (status == std::errc::result_out_of_range) {
      set_error(error,
                "item " + std::to_string(item) + " \"" + std::string(token) + "\" is out of range");
      return std::nullopt;
    }
    // from_chars stops without an error at the first character it cannot use, so comparing `stop`
    // with the token's end is what refuses "0.5x". It also accepts "inf" and "nan", which the
    // isfinite test refuses.
    if (status != std::errc() || stop != digits.data() + digits.size() || !std::isfinite(value)) {
      set_error(error,
                "item " + std::to_string(item) + " \"" + std::string(token) + "\" is not a number");
      return std::nullopt;
    }
    values.push_back(value);
    comma_pending = false;
    i = token_end;
  }
  // Catches a trailing comma, which the loop leaves pending: "1,2," fails with "empty item 3".
  if (comma_pending) {
    set_error(error, "empty item " + std::to_string(values.size() + 1));
    return std::nullopt;
  }
  if (values.size() != expected_count) {
    set_error(error, "expected " + std::to_string(expected_count) + " numbers, got " +
                         std::to_string(values.size()));
    return std::nullopt;
  }
  return values;
}

namespace {

template <typename number>
std::string shortest(number value) {
  char buffer[32];  // the longest shortest form of a double is 24 characters
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : "0";
}

}  // namespace

std::string shortest_decimal(float value) { return shortest(value); }
std::string shortest_decimal(double value) { return shortest(value); }

}  // namespace colorphrase::tools
