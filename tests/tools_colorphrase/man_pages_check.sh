#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Each command's manual page (docs/man/colorphrase-COMMAND.1.scd) describes every option its
# --help lists, and there is a page for every command: the pages cannot fall behind the program.
#   man_pages_check.sh PROGRAM MAN_DIR
set -euo pipefail
program=$1
man_dir=$2
missing=0
commands=$("$program" --help | sed -n '/^Subcommands:/,$ s/^  \([a-z][a-z-]*\) .*/\1/p')
for command in $commands; do
  page=$man_dir/colorphrase-$command.1.scd
  if [ ! -f "$page" ]; then
    echo "no manual page $page for the command $command" >&2
    missing=$((missing + 1))
    continue
  fi
  for option in $("$program" "$command" --help | grep -o -- '^  \(-[a-z],\)\{0,1\}--[a-z0-9-]*' |
                  sed 's/.*--/--/' | grep -vx -- --help); do
    grep -qF -- "*$option*" "$page" || {
      echo "$page does not describe $option" >&2
      missing=$((missing + 1))
    }
  done
  grep -qF "*colorphrase-$command*(1)" "$man_dir/colorphrase.1.scd" ||
    { echo "colorphrase.1 does not name colorphrase-$command(1)" >&2; missing=$((missing + 1)); }
done
[ "$missing" -eq 0 ] || exit 1
echo "manual pages describe every option of: $(echo $commands)"
