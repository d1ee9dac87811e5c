// SPDX-License-Identifier: Apache-2.0
#include "completion_scripts.h"

#include <string_view>

namespace colorphrase::tools {

namespace {

std::string joined(const std::vector<std::string>& words, std::string_view separator = " ") {
  std::string text;
  for (const std::string& word : words) {
    // No separator goes before the first word: "-q" and "--quiet" with "|" give "-q|--quiet", and
    // an empty list gives an empty string.
    if (!text.empty()) text += separator;
    text += word;
  }
  return text;
}

// Every spelling becomes a candidate of its own, in declaration order, so "-q" and "--quiet" are
// both offered.
std::vector<std::string> all_names(const std::vector<completion_option>& options) {
  std::vector<std::string> names;
  for (const completion_option& option : options)
    names.insert(names.end(), option.names.begin(), option.names.end());
  return names;
}

// Names safe inside a shell function name and a case pattern: commands are plain words.
std::string function_name(const std::string& program, const std::string& command) {
  std::string name = "_" + program + "_" + command;
  // The loop covers the whole name: program "tool" and command "make-all" give "_tool_make_all".
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

// The bash statement that completes "$cur" as a value of this kind.
std::string bash_value(value_kind kind, const std::vector<std::string>& choices) {
  switch (kind) {
    case value_kind::file:
      return "_colorphrase_files";
    case value_kind::directory:
      return "_colorphrase_directories";
    case value_kind::phrase_words:
      return "_colorphrase_phrase_words";
    case value_kind::preset:
      return "_colorphrase_presets";
    case value_kind::choice:
      // The choices sit inside single quotes and compgen splits them at spaces, so a choice must
      // hold neither a quote nor a space.
      return "COMPREPLY=($(compgen -W '" + joined(choices) + "' -- \"$cur\"))";
    case value_kind::none:
    case value_kind::other:
      break;
  }
  // An empty list offers nothing, which also serves a command without a positional argument.
  return "COMPREPLY=()";
}

// Text inside a zsh _arguments item's [...] and single quotes.
std::string zsh_escaped(const std::string& text) {
  std::string out;
  // A quote closes the quoted string, adds an escaped quote and opens it again, so "it's" becomes
  // "it'\''s". Brackets, colons and backslashes have a meaning to _arguments and get a backslash:
  // "a:b" becomes "a\:b".
  for (const char c : text) {
    if (c == '\'')
      out += "'\\''";
    else if (c == '[' || c == ']' || c == ':' || c == '\\')
      out += std::string("\\") + c;
    else
      out += c;
  }
  return out;
}

// Gives the tail of an _arguments item, a message and an action after colons. An empty result
// means that no value follows, which the caller also uses to leave out the positional line.
std::string zsh_value(value_kind kind, const std::vector<std::string>& choices) {
  switch (kind) {
    case value_kind::file:
      return ":file:_files";
    case value_kind::directory:
      return ":directory:_files -/";
    case value_kind::phrase_words:
      return ":phrase:_colorphrase_phrase_words";
    case value_kind::preset:
      return ":preset:_colorphrase_presets";
    case value_kind::choice:
      return ":value:(" + joined(choices) + ")";
    case value_kind::other:
      // The single space as action makes zsh show the message without offering matches.
      return ":value: ";
    case value_kind::none:
      break;
  }
  return "";
}

}  // namespace

// Writes the shared helpers first, then one function per command, then the dispatcher that picks
// one by the second word. The helpers and command functions use $cur and $prev without declaring
// them: they see the dispatcher's locals, since bash scoping is dynamic.
std::string bash_completion_script(const completion_program& program) {
  const std::string& p = program.name;
  std::string s = "# bash completion for " + p + "; written by `" + p +
                  " completion bash` from the program's own command line.\n\n";
  // Kept on one line with spaces, which the phrase helper turns into newlines. That helper splits
  // on newlines only, because its candidates carry the words already typed: for "Make reds a lo"
  // the head is "Make reds a " and must stay in one piece with the completed word.
  s += "_colorphrase_phrase_vocabulary='" + joined(program.phrase_words) + "'\n\n";
  s += "_colorphrase_files() { COMPREPLY=($(compgen -f -- \"$cur\")); compopt -o filenames; }\n";
  s += "_colorphrase_directories() { COMPREPLY=($(compgen -d -- \"$cur\")); compopt -o filenames; "
       "}\n";
  // A phrase is typed as one quoted word or as several: complete its last word, keeping the rest.
  s += "_colorphrase_phrase_words() {\n"
       "  local head='' last=$cur\n"
       "  case $cur in *' '*) head=${cur% *}' '; last=${cur##* } ;; esac\n"
       "  local IFS=$'\\n'\n"
       "  COMPREPLY=($(compgen -P \"$head\" -W \"${_colorphrase_phrase_vocabulary// /$'\\n'}\" "
       "-- \"$last\"))\n"
       "  compopt -o nospace\n"
       "  [ \"${#COMPREPLY[@]}\" -eq 1 ] && [ -z \"$head\" ] && compopt +o nospace\n"
       "}\n\n";
  // The presets are those the program finds now, in the folder of a --preset-dir on the line;
  // a word holding a '/' is the path of a preset file.
  s += "_colorphrase_presets() {\n"
       "  if [[ $cur == */* ]]; then _colorphrase_files; return; fi\n"
       "  local program=${COMP_WORDS[0]} i\n"
       "  local -a asked=(completion presets)\n"
       "  for ((i = 1; i < ${#COMP_WORDS[@]} - 1; i++)); do\n"
       "    [ \"${COMP_WORDS[i]}\" = --preset-dir ] || continue\n"
       "    local folder=${COMP_WORDS[i+1]}\n"
       "    [ \"$folder\" = = ] && folder=${COMP_WORDS[i+2]}\n"
       "    asked=(completion presets --preset-dir \"${folder/#\\~/$HOME}\")\n"
       "  done\n"
       "  COMPREPLY=($(compgen -W \"$(\"${program/#\\~/$HOME}\" \"${asked[@]}\" 2>/dev/null)\" "
       "-- \"$cur\"))\n"
       "}\n\n";
  for (const completion_command& command : program.commands) {
    s += function_name(p, command.name) + "() {\n  case $prev in\n";
    for (const completion_option& option : command.options) {
      // A flag takes no value, so the word after it must fall through to the general completion
      // below the case.
      if (option.value == value_kind::none) continue;
      s += "    " + joined(option.names, "|") + ") " + bash_value(option.value, option.choices) +
           "; return ;;\n";
    }
    // Reached when the previous word is not an option that takes a value: a leading dash offers
    // option names, anything else completes as the positional argument.
    s += "  esac\n  if [[ $cur == -* ]]; then\n    COMPREPLY=($(compgen -W '" +
         joined(all_names(command.options)) + "' -- \"$cur\"))\n  else\n    " +
         bash_value(command.positional, {}) + "\n  fi\n}\n\n";
  }
  std::vector<std::string> names;
  for (const completion_command& command : program.commands) names.push_back(command.name);
  // bash splits "--preset=Warm" at the '=' (a word of its own): the option is the word before.
  s += "_" + p + "() {\n  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n";
  // With "colorphrase apply --preset=Wa" the words are colorphrase, apply, --preset, = and Wa; the
  // index is 4, so the option is word 2. Requiring an index above 2 keeps the lookup from reaching
  // word 0, the program.
  s += "  [ \"$prev\" = = ] && [ \"$COMP_CWORD\" -gt 2 ] && prev=${COMP_WORDS[COMP_CWORD-2]}\n";
  s += "  if [ \"$COMP_CWORD\" -eq 1 ]; then\n    COMPREPLY=($(compgen -W '" + joined(names) + " " +
       joined(all_names(program.options)) + "' -- \"$cur\"))\n    return\n  fi\n";
  s += "  case ${COMP_WORDS[1]} in\n";
  for (const completion_command& command : program.commands)
    s += "    " + command.name + ") " + function_name(p, command.name) + " ;;\n";
  s += "  esac\n}\ncomplete -F _" + p + " " + p + "\n";
  return s;
}

std::string zsh_completion_script(const completion_program& program) {
  const std::string& p = program.name;
  std::string s = "#compdef " + p + "\n# zsh completion for " + p + "; written by `" + p +
                  " completion zsh` from the program's own command line.\n\n";
  // The compset call moves the words already typed out of the part being matched, so that only the
  // last one is completed.
  s += "_colorphrase_phrase_words() {\n  local -a words=(" + joined(program.phrase_words) +
       ")\n  compset -P '* '\n  compadd -a words\n}\n\n";
  // The folder comes from opt_args, which _arguments fills in, so this works only when called as
  // the action of an option or argument. A leading tilde is replaced by hand because the shell
  // does not expand one held in a variable.
  s += "_colorphrase_presets() {\n"
       "  if [[ $PREFIX == */* ]]; then _files; return; fi\n"
       "  local folder=${(Q)opt_args[--preset-dir]}\n"
       "  local -a asked=(completion presets) names\n"
       "  [[ -n $folder ]] && asked+=(--preset-dir ${folder/#\\~/$HOME})\n"
       "  names=(${(f)\"$(${_colorphrase_program/#\\~/$HOME} $asked 2>/dev/null)\"})\n"
       "  compadd -a names\n"
       "}\n\n";
  for (const completion_command& command : program.commands) {
    s += function_name(p, command.name) + "() {\n  _arguments -s \\\n";
    for (const completion_option& option : command.options) {
      const std::string described =
          "[" + zsh_escaped(option.help) + "]" + zsh_value(option.value, option.choices);
      // With one name, the "=" lets the value follow in the same word or the next. With several,
      // zsh expands the braces into one item per name, and the list in parentheses stops the other
      // names being offered once one is typed.
      if (option.names.size() == 1) {
        s += "    '" + option.names[0] + (option.value == value_kind::none ? "" : "=") + described +
             "' \\\n";
      } else {
        s += "    '(" + joined(option.names) + ")'{" + joined(option.names, ",") + "}'" +
             described + "' \\\n";
      }
    }
    // The leading "*" lets the argument repeat, as for a list of files.
    const std::string positional = zsh_value(command.positional, {});
    s += positional.empty() ? "" : "    '*" + positional + "' \\\n";
    // Each item above ends in a backslash, so the command needs this last line to finish it.
    s += "    && return 0\n}\n\n";
  }
  // The program as typed, for the functions that ask it (the words are shifted below).
  s += "_" + p + "() {\n  local _colorphrase_program=$words[1]\n  local -a commands=(\n";
  for (const completion_command& command : program.commands)
    s += "    '" + command.name + ":" + zsh_escaped(command.help) + "'\n";
  s += "  )\n  if (( CURRENT == 2 )); then\n    _describe command commands\n    return\n  fi\n";
  s += "  case $words[2] in\n";
  // Shifting the words and lowering CURRENT makes the command look like the program to _arguments:
  // a cursor at word 3 of the full line is at word 2 for the command's function.
  for (const completion_command& command : program.commands)
    s += "    " + command.name + ") shift words; (( CURRENT-- )); " +
         function_name(p, command.name) + " ;;\n";
  // The file body runs as the completion function on first use, so after defining everything it
  // has to call the real one itself.
  s += "  esac\n}\n\n_" + p + " \"$@\"\n";
  return s;
}

}  // namespace colorphrase::tools
