// SPDX-License-Identifier: Apache-2.0
// The one JSON writer of the tools: every --json output is built with it, so every one is valid
// JSON and valid UTF-8 whatever bytes the phrase held.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace colorphrase::tools {

class json_writer {
 public:
  // A container's members each on a line of their own, indented by depth, or all on one line.
  // Inside a one-line container everything is on that line.
  enum class layout { lines, one_line };

  void begin_object(layout how = layout::lines);
  void end_object();
  void begin_array(layout how = layout::lines);
  void end_array();
  // Names the next value of the current object.
  void key(std::string_view name);

  // Valid UTF-8 passes as it is; a byte that starts no valid sequence is read as Latin-1 and
  // written as a \u escape, as are control characters.
  void string(std::string_view text);
  // The shortest decimal that reads back as the same float; null when not finite.
  void number(float value);
  void number(size_t value);
  void boolean(bool value);
  void null();

  // The document, ending in a newline; all containers must be closed.
  std::string finish();

 private:
  struct level {
    bool lines;
    bool empty = true;
  };
  void begin(char bracket, layout how);
  void end(char bracket);
  void before_value();
  void newline(size_t depth);

  std::string out_;
  std::vector<level> levels_;
  bool after_key_ = false;
};

}  // namespace colorphrase::tools
