// SPDX-License-Identifier: Apache-2.0
#include "luts/cube_writer.h"

#include <charconv>

namespace colorphrase::lut {
namespace {

// Keeps the title to one line inside its double quotes. A run of control characters gives at most
// one blank, none at the start, and trailing blanks are dropped: "A", CR, LF, B with the quotes
// included becomes 'A' B.
std::string quoted_title(std::string_view title) {
  std::string out;
  out.reserve(title.size());
  for (char c : title) {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and turn into blanks
    // where char is signed.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"') {
      out += '\'';
    } else if (u < 0x20 || u == 0x7f) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void append_channel(std::string& out, float x) {
  char buffer[16];
  // to_chars ignores the locale, so the decimal mark stays a point; 0.5 gives 0.500000. It writes
  // no terminator, hence the append up to result.ptr.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, saturate_channel(x),
                                    std::chars_format::fixed, 6);
  out.append(buffer, result.ptr);
}

}  // namespace

bool write_cube_file(const lut_grid& grid, std::string_view title, const text_sink& sink) {
  constexpr size_t piece = size_t{1} << 20;
  std::string out;
  // A piece is handed on only after the line that takes it past 1 MiB, so the spare bytes hold
  // that line without a reallocation.
  out.reserve(piece + 256);
  out += "# Created by colorphrase\n";
  out += "TITLE \"" + quoted_title(title) + "\"\n";
  out += "LUT_3D_SIZE " + std::to_string(grid.size) + "\n";
  out += "DOMAIN_MIN 0.0 0.0 0.0\n";
  out += "DOMAIN_MAX 1.0 1.0 1.0\n";
  for (size_t i = 0; i < grid.node_count(); ++i) {
    const float* v = &grid.rgb[3 * i];
    append_channel(out, v[0]);
    out += ' ';
    append_channel(out, v[1]);
    out += ' ';
    append_channel(out, v[2]);
    out += '\n';
    if (out.size() >= piece) {
      if (!sink(out)) return false;
      out.clear();
    }
  }
  // Nothing is left over when the last node's line happened to complete a piece; that counts as
  // success without another call of the sink.
  return out.empty() || sink(out);
}

std::string cube_file_text(const lut_grid& grid, std::string_view title) {
  std::string text;
  // This sink accepts each piece, so the writer's result carries no news here.
  write_cube_file(grid, title, [&text](std::string_view piece) {
    text += piece;
    return true;
  });
  return text;
}

}  // namespace colorphrase::lut
