#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Every source file of the repository starts with its licence line: the first line, or the second
# where the first must be something else (#!, <!doctype>, a PPD's header, a manual page's title). Data files (JSON, seed
# inputs, pictures, phrase examples) are left out: they have no room for one.
set -euo pipefail
cd "$1"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list_files() { git ls-files; }
else
  # An unpacked source tree, as in a package build: its build folders left out.
  list_files() {
    find . \( -path ./.git -o -path './obj-*' -o -path './build*' -o -path './debian/*' -type d \) \
      -prune -o -type f -print | sed 's|^\./||'
  }
fi

is_source() {
  case $1 in
    fuzz/corpus/* | fuzz/regressions/* | build*/* | */node_modules/*) return 1 ;;
    *.c | *.cpp | *.h | *.js | *.mjs | *.css | *.html | *.map | *.ppd | *.py | *.pyi | *.sh) ;;
    *.scd | *.cmake | *.in | *.toml | *.ini | CMakeLists.txt | */CMakeLists.txt | Makefile) ;;
    .ci/run | fuzz/run | scripts/* | tests/browser/run-tests | debian/rules) ;;
    *) return 1 ;;
  esac
}

missing=0
checked=0
while IFS= read -r file; do
  is_source "$file" || continue
  checked=$((checked + 1))
  first=$(head -n 1 "$file")
  case $first in
    '#!'* | '<!doctype'* | '*PPD-Adobe'*) line=$(sed -n 2p "$file") ;;
    *) line=$first ;;
  esac
  [[ $file != *.scd ]] || line=$(sed -n 2p "$file")
  if [[ $line != *'SPDX-License-Identifier: Apache-2.0'* ]]; then
    echo "no licence line at the top of $file" >&2
    missing=$((missing + 1))
  fi
done < <(list_files)
[ "$missing" -eq 0 ] || exit 1
echo "licence line at the top of all $checked source files"
