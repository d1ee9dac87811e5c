#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The core's layers: a file under src/ includes headers of its own folder and of the folders
# before it in `layers`, never of one after it. This list is the one statement of the order
# (docs/architecture.md shows it). Usage: check_include_layers.sh ROOT (the folder holding src/);
# check_include_layers.sh --self-test shows that a tree with an upward include fails.
set -euo pipefail
layers=(platform simd phrase colour rules pipeline)
root=$1

if [ "$root" = --self-test ]; then
  tree=$(mktemp -d)
  trap 'rm -rf "$tree"' EXIT
  mkdir -p "$tree/src/colour" "$tree/src/rules"
  printf '#include "simd/lanes.h"\n' >"$tree/src/rules/fine.h"
  printf '#include "colour/fine.h"\n  #include "rules/fine.h"\n' >"$tree/src/colour/upward.h"
  if output=$(bash "$0" "$tree" 2>&1); then
    echo "self-test: an upward include was not refused" >&2
    exit 1
  fi
  grep -q 'src/colour/upward.h:2: colour/ includes rules/fine.h' <<<"$output" || {
    echo "self-test: unexpected report: $output" >&2
    exit 1
  }
  echo "self-test: the upward include is refused with its place"
  exit 0
fi

rank_of() {
  local i
  for i in "${!layers[@]}"; do
    [ "${layers[$i]}" != "$1" ] || { echo "$i"; return; }
  done
  echo -1
}

bad=0
checked=0
while IFS= read -r file; do
  folder=${file#"$root"/src/}
  folder=${folder%%/*}
  own=$(rank_of "$folder")
  if [ "$own" -lt 0 ]; then
    echo "src/$folder is in no layer: add it to the order in $0" >&2
    bad=$((bad + 1))
    continue
  fi
  checked=$((checked + 1))
  while IFS=: read -r line target; do
    used=$(rank_of "${target%%/*}")
    if [ "$used" -gt "$own" ]; then
      echo "${file#"$root"/}:$line: $folder/ includes $target, a layer above it" >&2
      bad=$((bad + 1))
    fi
  done < <(awk '/^[ \t]*#[ \t]*include[ \t]*"[a-z_]+\// { split($0, part, "\""); print FNR ":" part[2] }' "$file")
done < <(find "$root/src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
[ "$bad" -eq 0 ] || exit 1
echo "every include in $checked files of src/ goes down the layers: ${layers[*]}"
