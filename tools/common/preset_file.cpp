// SPDX-License-Identifier: Apache-2.0
#include "preset_file.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "adjustment_inputs.h"
#include "bounded_read.h"
#include "number_list.h"
#include "utf8.h"

#ifndef COLORPHRASE_INSTALLED_PRESET_DIR
// Turns preset text into checked presets and back. A lookup resolves a name or path to a file,
// reads it within a size limit, splits it into one slot per key and only then checks the slots
// together, so a preset comes back whole or not at all. Failures travel as an empty result plus an
// optional preset_error, whose kind lets the name lookup swap a bare missing-file message for the
// folder's contents. Listing goes through the same reader, but collects the failures and carries
// on.
#define COLORPHRASE_INSTALLED_PRESET_DIR "/usr/share/colorphrase/presets"
#endif

namespace colorphrase::tools {

namespace fs = std::filesystem;

namespace {

// The keys of the array below, spelt out for messages; a key added to one has to be added to the
// other.
constexpr const char* known_keys = "name, description, phrase, tone, mimic";
// A key's position here is its slot in `entries`, and parse_preset unpacks the slots by position,
// so a change of order has to be made there too.
constexpr std::array<std::string_view, 5> keys = {"name", "description", "phrase", "tone", "mimic"};

// Only space and tab count: a '\r' in the middle of a line is content, which text_problem then
// reports as a control character.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The result points into the caller's text, so it has to be copied before that text goes away.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Why a line cannot be text a person wrote, or "".
std::string text_problem(std::string_view line) {
  for (size_t at = 0; at < line.size();) {
    const unsigned char byte = static_cast<unsigned char>(line[at]);
    // These bytes are valid one-byte UTF-8 and decode_utf8 would accept them, so they are caught
    // before it is asked.
    if ((byte < 0x20 && byte != '\t') || byte == 0x7f)
      return "holds a control character (byte " + std::to_string(byte) + ")";
    const utf8_char c = decode_utf8(line, at);
    if (!c.valid) return "is not UTF-8 text";
    at += c.length;
  }
  return "";
}

struct entry {
  std::string value;
  size_t line = 0;  // 0: not given
};

// The values of a file's keys, in the order of `keys`.
using entries = std::array<entry, keys.size()>;

// Returns false so that a bool function can report and leave in one statement; callers that return
// an optional ignore the result. `error` may be null, and the message is then dropped.
bool fail(preset_error* error, preset_failure failure, std::string message) {
  if (error != nullptr) *error = {failure, std::move(message)};
  return false;
}

bool read_entries(std::string_view text, const std::string& file, entries& out,
                  preset_error* error) {
  // The slot the last key line filled. Comments and empty lines leave it as it is, so a value can
  // continue below them.
  entry* current = nullptr;
  size_t number = 0;
  while (!text.empty()) {
    // Without a newline find gives npos, which the two min calls cut to what is left. For "a\nb"
    // the first round takes "a" and removes 2 bytes, the second takes "b" and removes 1, and a
    // final newline adds no extra line.
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // written on Windows
    const std::string where = file + ":" + std::to_string(number) + ": ";
    // Comes before the comment test, so a stray byte is refused in a comment line too.
    if (const std::string problem = text_problem(line); !problem.empty())
      return fail(error, preset_failure::invalid, where + "the line " + problem);
    const std::string_view content = trimmed(line);
    // Has to come before the continuation test: an indented '#' line is a comment and a line of
    // blanks is empty, and neither may be added to the value above.
    if (content.empty() || content.front() == '#') continue;
    if (is_blank(line.front())) {
      if (current == nullptr)
        return fail(error, preset_failure::invalid,
                    where +
                        "the line begins with a blank, which continues the value of the line "
                        "above, but no key comes before it");
      // The indentation is already trimmed and one space joins the parts: "a" followed by "   b"
      // gives "a b". A key line with nothing after its colon takes the first continuation without
      // a leading space.
      current->value += (current->value.empty() ? "" : " ") + std::string(content);
      continue;
    }
    // The first colon ends the key, so a value may hold colons of its own.
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
      return fail(error, preset_failure::invalid,
                  where + "expected \"key: value\" (keys: " + known_keys + ")");
    const std::string_view key = trimmed(line.substr(0, colon));
    const auto found = std::find(keys.begin(), keys.end(), key);
    if (found == keys.end())
      return fail(error, preset_failure::invalid,
                  where + "unknown key \"" + std::string(key) + "\" (keys: " + known_keys + ")");
    entry& slot = out[static_cast<size_t>(found - keys.begin())];
    // Lines count from 1, so 0 can mean "not given". A key whose value is empty still counts as
    // given here.
    if (slot.line != 0)
      return fail(error, preset_failure::invalid,
                  where + std::string(key) + " is given twice (first on line " +
                      std::to_string(slot.line) + ")");
    // The key's own line is stored and continuations do not change it, so later messages about the
    // value name the line where it began.
    slot = {std::string(trimmed(line.substr(colon + 1))), number};
    current = &slot;
  }
  return true;
}

// Wraps parse_number_list so that a refusal names the file, the key's line and the order the
// numbers are expected in. An empty result means `error` has already been filled.
std::optional<std::vector<float>> numbers_of(const entry& e, std::string_view key, size_t count,
                                             const char* order, const std::string& file,
                                             preset_error* error) {
  std::string why;
  auto numbers = parse_number_list(e.value, count, &why);
  if (!numbers)
    fail(error, preset_failure::invalid,
         file + ":" + std::to_string(e.line) + ": " + std::string(key) + ": " + why +
             " (it takes " + std::to_string(count) + " numbers: " + order + ")");
  return numbers;
}

std::string name_of_file(const std::string& path) {
  std::string name = fs::path(path).filename().string();
  if (name.ends_with(preset_suffix))
    name.resize(name.size() - std::string_view(preset_suffix).size());
  return name;
}

}  // namespace

bool is_preset_name(std::string_view name) {
  if (name.empty() || name.size() > preset_name_limit) return false;
  // Compares ranges instead of asking the C library, so the locale has no say and the bytes of
  // accented letters are refused.
  const auto alnum = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  if (!alnum(name.front())) return false;
  return std::all_of(name.begin(), name.end(),
                     [&](char c) { return alnum(c) || c == '-' || c == '_'; });
}

std::optional<preset> parse_preset(std::string_view text, const std::string& file,
                                   const std::string& expected_name, preset_error* error) {
  entries found;
  if (!read_entries(text, file, found, error)) return std::nullopt;
  const auto& [name, description, phrase, tone, mimic] = found;
  // Runs before the name is looked at, so a bare "name:" is reported as having no value and not as
  // a missing name line.
  for (size_t i = 0; i < keys.size(); ++i)
    if (found[i].line != 0 && found[i].value.empty()) {
      fail(error, preset_failure::invalid,
           file + ":" + std::to_string(found[i].line) + ": " + std::string(keys[i]) +
               " has no value (leave the line out to leave it out)");
      return std::nullopt;
    }
  if (name.line == 0) {
    fail(error, preset_failure::invalid, file + ": no name line (e.g. \"name: WarmSkin\")");
    return std::nullopt;
  }
  const std::string where = file + ":" + std::to_string(name.line) + ": ";
  if (!is_preset_name(name.value)) {
    fail(error, preset_failure::invalid,
         where + "the name \"" + name.value + "\" is not one: 1 to " +
             std::to_string(preset_name_limit) +
             " letters, digits, '-' and '_', beginning with a letter or digit");
    return std::nullopt;
  }
  // An empty expected_name switches this check off.
  if (!expected_name.empty() && name.value != expected_name) {
    fail(error, preset_failure::invalid,
         where + "the name \"" + name.value + "\" differs from the file's name; a preset " +
             "named " + name.value + " is kept in " + name.value + preset_suffix);
    return std::nullopt;
  }
  // A description alone does not count, because it changes nothing about the colours.
  if (phrase.line == 0 && tone.line == 0 && mimic.line == 0) {
    fail(error, preset_failure::invalid,
         file + ": the preset sets nothing; give it a phrase, tone or mimic line");
    return std::nullopt;
  }
  preset out;
  out.name = name.value;
  out.description = description.value;
  if (phrase.line != 0) out.phrase = phrase.value;
  // The assignment sits inside the condition: the numbers are stored and their presence tested in
  // one go, and numbers_of has filled `error` when there are none.
  if (tone.line != 0 &&
      !(out.tone =
            numbers_of(tone, "tone", tone_count,
                       "lightness, contrast, chroma, red, green and blue curves", file, error)))
    return std::nullopt;
  if (mimic.line != 0 &&
      !(out.mimic = numbers_of(mimic, "mimic", mimic_count,
                               "the curve, then the colours red, green, blue, cyan, magenta and "
                               "yellow become, three each",
                               file, error)))
    return std::nullopt;
  return out;
}

std::optional<preset> read_preset_file(const std::string& path, preset_error* error) {
  // Checked before the disk is touched, so a wrong suffix is reported whether or not the file
  // exists.
  if (!path.ends_with(preset_suffix)) {
    fail(error, preset_failure::invalid,
         path + ": a preset file's name is the preset's name followed by " + preset_suffix);
    return std::nullopt;
  }
  std::error_code ec;
  // Kept apart from the reading so that a missing file gets its own kind of failure, which
  // find_preset relies on. The error_code form reports through `ec` instead of throwing.
  if (!fs::exists(path, ec)) {
    fail(error, preset_failure::not_found, path + ": no such file");
    return std::nullopt;
  }
  std::string why;
  const auto text = read_bounded(path, preset_file_limit, &why);
  if (!text) {
    fail(error, preset_failure::unreadable, why);
    return std::nullopt;
  }
  return parse_preset(*text, path, name_of_file(path), error);
}

std::string installed_preset_folder() { return COLORPHRASE_INSTALLED_PRESET_DIR; }

std::string preset_folder(const std::string& given) {
  if (!given.empty()) return given;
  // A variable that is set but empty is treated like one that is not set.
  const char* from_environment = std::getenv("COLORPHRASE_PRESET_DIR");
  if (from_environment != nullptr && *from_environment != '\0') return from_environment;
  return installed_preset_folder();
}

std::optional<preset> find_preset(const std::string& name, const std::string& folder,
                                  preset_error* error) {
  // `folder` plays no part here; a relative path is resolved against the working directory.
  if (name.find('/') != std::string::npos || name.ends_with(preset_suffix))
    return read_preset_file(name, error);
  // A name that passes has neither '/' nor '.', so the path built below names an entry directly in
  // `folder`.
  if (!is_preset_name(name)) {
    fail(error, preset_failure::not_found,
         "\"" + name + "\" is not a preset name (letters, digits, '-' and '_') nor a path " +
             "of a " + preset_suffix + " file");
    return std::nullopt;
  }
  const std::string path = (fs::path(folder) / (name + preset_suffix)).string();
  auto found = read_preset_file(path, error);
  // Only a missing file gets the list of known names; one that exists but is unreadable or invalid
  // keeps its own message. The listing reads the whole folder, so it is made only on this path and
  // only when someone will see the message.
  if (!found && error != nullptr && error->failure == preset_failure::not_found) {
    const preset_listing there = list_presets(folder);
    std::string known;
    for (const auto& p : there.presets) known += (known.empty() ? "" : ", ") + p.name;
    error->message = "no preset named " + name + " in " + folder +
                     (known.empty() ? " (it holds none)" : " (it holds " + known + ")");
  }
  return found;
}

preset_listing list_presets(const std::string& folder) {
  preset_listing out;
  std::error_code ec;
  std::vector<std::string> paths;
  // Both the constructor and increment report through `ec`, which is tested before the iterator is
  // used again, so a folder that fails midway keeps the paths found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // The count is of paths with the suffix, not of all entries. Sorting comes later, so the ones
    // kept are the first the directory yields, in no set order.
    if (paths.size() == preset_folder_limit) {
      out.errors.push_back(folder + ": holds more than " + std::to_string(preset_folder_limit) +
                           " files; only the first are read");
      break;
    }
    const std::string path = it->path().string();
    if (path.ends_with(preset_suffix)) paths.push_back(path);
  }
  // A folder that does not exist is simply an empty listing, with no error.
  if (ec && ec != std::errc::no_such_file_or_directory)
    out.errors.push_back(folder + ": cannot be read: " + ec.message());
  // Directory order is unspecified; sorting the paths gives callers the same order on each run.
  std::sort(paths.begin(), paths.end());
  for (const auto& path : paths) {
    preset_error error;
    if (auto p = read_preset_file(path, &error))
      out.presets.push_back(std::move(*p));
    else
      out.errors.push_back(error.message);
  }
  return out;
}

std::string format_preset(const preset& p) {
  // A value is one line of UTF-8 text; a line break or stray byte in it (a phrase from a text
  // box) becomes a blank, which the library reads as it reads that byte.
  const auto one_line = [](const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
      const utf8_char c = decode_utf8(text, at);
      const bool control = static_cast<unsigned char>(text[at]) < 0x20 && text[at] != '\t';
      // A replaced character keeps its length in blanks, so "Warm\nskin" becomes "Warm skin".
      out += c.valid && !control ? text.substr(at, c.length) : std::string(c.length, ' ');
      at += c.length;
    }
    // Text of nothing but blanks ends up empty here, and its line is then left out below;
    // parse_preset would refuse a key without a value.
    return std::string(trimmed(out));
  };
  const auto numbers = [](const std::vector<float>& values) {
    std::string out;
    for (float v : values) out += (out.empty() ? "" : " ") + shortest_decimal(v);
    return out;
  };
  std::string out = "name: " + p.name + "\n";
  if (const std::string d = one_line(p.description); !d.empty()) out += "description: " + d + "\n";
  if (const std::string text = p.phrase ? one_line(*p.phrase) : ""; !text.empty())
    out += "phrase: " + text + "\n";
  if (p.tone) out += "tone: " + numbers(*p.tone) + "\n";
  if (p.mimic) out += "mimic: " + numbers(*p.mimic) + "\n";
  return out;
}

}  // namespace colorphrase::tools
