#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The bash completion the build wrote knows every command --help lists, every option of each
# command's --help, the choices of an option, the phrase words and the presets the program finds;
# the zsh script names every command too (and is valid zsh, and finds the presets, where zsh is
# installed).
#   completion_check.sh PROGRAM BASH_SCRIPT ZSH_SCRIPT
set -euo pipefail
program=$1
# shellcheck source=/dev/null
source "$2"
zsh_script=$3
failures=0

# What bash offers after the words given (the last one is being typed).
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _colorphrase 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}"
}
expect() {  # expect WHAT WORD OFFERED
  grep -qxF -- "$2" <<<"$3" || { echo "completion of $1 does not offer $2" >&2; failures=$((failures + 1)); }
}
expect_only() {  # expect_only WHAT WORDS OFFERED
  [ "$2" = "$3" ] || { echo "completion of $1 offers '$3', not '$2'" >&2; failures=$((failures + 1)); }
}

commands=$("$program" --help | sed -n '/^Subcommands:/,$ s/^  \([a-z][a-z-]*\) .*/\1/p')
[ -n "$commands" ] || { echo "no commands in colorphrase --help" >&2; exit 1; }
top=$(offered colorphrase '')
for command in $commands; do
  expect "the first word" "$command" "$top"
  grep -q "^    '$command:" "$zsh_script" || { echo "zsh completion lacks $command" >&2; failures=$((failures + 1)); }
  options=$("$program" "$command" --help | grep -o -- '^  \(-[a-z],\)\{0,1\}--[a-z0-9-]*' | tr ',' '\n' | tr -d ' ')
  offered_options=$(offered colorphrase "$command" -)
  for option in $options; do expect "$command -" "$option" "$offered_options"; done
done
expect "lut --format" icc "$(offered colorphrase lut --format '')"
expect "apply --format" png "$(offered colorphrase apply x.png y.png --format '')"
expect "explain's words" vivid "$(offered colorphrase explain Make reds more viv)"
expect "a quoted phrase" '"Make dark reds' "$(offered colorphrase apply a.png b.png --phrase '"Make dark re')"

# Preset names are asked of the program while completing: the valid presets of the presets folder
# (COLORPHRASE_PRESET_DIR, or --preset-dir on the line), not the files where the shell stands; a
# word holding a '/' is the path of a preset file.
presets=$(mktemp -d)
trap 'rm -rf "$presets"' EXIT
mkdir "$presets/env" "$presets/given"
printf 'name: Warm\nphrase: Make skin tones more warm.\n' >"$presets/env/Warm.preset"
printf 'name: Broken\n' >"$presets/env/Broken.preset"
printf 'name: Cool\ntone: 0 0 0 0 0 0.1\n' >"$presets/given/Cool.preset"
cd "$presets"
export COLORPHRASE_PRESET_DIR=$presets/env
expect_only "apply --preset" Warm "$(offered "$program" apply a.png --preset '')"
expect_only "lut --preset-dir given --preset" Cool "$(offered "$program" lut --preset-dir given --preset '')"
expect_only "apply --preset given/" given/Cool.preset "$(offered "$program" apply a.png --preset given/)"
expect_only "apply --preset=" Warm "$(offered "$program" apply a.png --preset = '')"

if command -v zsh >/dev/null; then
  zsh -n "$zsh_script" || failures=$((failures + 1))
  # The script's functions without its last line, which starts completing; compadd stands in for
  # the completion system and prints what would be offered.
  zsh_offered=$(zsh -fc 'eval "$(sed "\$d" "$1")"
    compadd() { print -l -- "${(@P)2}"; }
    typeset -A opt_args
    opt_args=(--preset-dir given)
    _colorphrase_program=$2 PREFIX=""
    _colorphrase_presets' zsh "$zsh_script" "$program")
  expect_only "zsh --preset-dir given --preset" Cool "$zsh_offered"
fi
[ "$failures" -eq 0 ] || exit 1
echo "completion knows the commands: $(echo $commands)"
