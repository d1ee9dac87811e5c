// SPDX-License-Identifier: Apache-2.0
#include "json_writer.h"

#include <cmath>
#include <cstdio>

#include "number_list.h"
#include "utf8.h"

namespace colorphrase::tools {

namespace {

// Builds a JSON document in one growing string, with a stack of open containers deciding commas,
// line breaks and indentation. Values, keys and opening brackets first pass through before_value,
// which writes the separator, so callers place no commas themselves. A key must be followed
// directly by its value, begin and end calls must nest, and finish comes last because it moves the
// text out.
void append_escape(std::string& out, char32_t code) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(code));
  out += buffer;
}

void append_string(std::string& out, std::string_view text) {
  out += '"';
  size_t at = 0;
  while (at < text.size()) {
    const utf8_char c = decode_utf8(text, at);
    if (c.code == '"' || c.code == '\\') {
      out += '\\';
      out += static_cast<char>(c.code);
    } else if (c.code == '\n') {
      out += "\\n";
    } else if (c.code == '\t') {
      out += "\\t";
    } else if (c.code == '\r') {
      out += "\\r";
    } else if (!c.valid || c.code < 0x20 || c.code == 0x7f) {
      append_escape(out, c.code);
    } else {
      out.append(text.substr(at, c.length));
    }
    at += c.length;
  }
  out += '"';
}

}  // namespace

void json_writer::begin_object(layout how) { begin('{', how); }
void json_writer::end_object() { end('}'); }
void json_writer::begin_array(layout how) { begin('[', how); }
void json_writer::end_array() { end(']'); }

void json_writer::key(std::string_view name) {
  before_value();
  append_string(out_, name);
  out_ += ": ";
  // Makes the next before_value return at once: the separator went in front of the key, and none
  // belongs between key and value.
  after_key_ = true;
}

void json_writer::string(std::string_view text) {
  before_value();
  append_string(out_, text);
}

void json_writer::number(float value) {
  before_value();
  if (!std::isfinite(value)) {
    out_ += "null";
    return;
  }
  out_ += shortest_decimal(value);
}

void json_writer::number(size_t value) {
  before_value();
  out_ += std::to_string(value);
}

void json_writer::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void json_writer::null() {
  before_value();
  out_ += "null";
}

std::string json_writer::finish() {
  out_ += '\n';
  return std::move(out_);
}

void json_writer::begin(char bracket, layout how) {
  before_value();
  out_ += bracket;
  const bool inside_one_line = !levels_.empty() && !levels_.back().lines;
  levels_.push_back({how == layout::lines && !inside_one_line});
}

void json_writer::end(char bracket) {
  const level closed = levels_.back();
  levels_.pop_back();
  // Runs after the pop, so the bracket lines up with the parent: closing the inner of two
  // containers indents by 2 spaces. An empty container closes at once, as `{}`.
  if (closed.lines && !closed.empty) newline(levels_.size());
  out_ += bracket;
}

void json_writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // A top-level value needs no separator and no indentation.
  if (levels_.empty()) return;
  level& current = levels_.back();
  if (!current.empty) out_ += current.lines ? "," : ", ";
  if (current.lines) newline(levels_.size());
  current.empty = false;
}

void json_writer::newline(size_t depth) {
  out_ += '\n';
  out_.append(2 * depth, ' ');
}

}  // namespace colorphrase::tools
