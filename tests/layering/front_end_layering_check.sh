#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# The libraries below the programs (tools/imaging, tools/luts), the serve library and the Python
# module use nothing of the colorphrase program's own folder: no header of it is included and
# no source or target of it is named in their CMake files. Prints each use found; fails if any.
set -u
root=${1:?usage: front_end_layering_check.sh SOURCE_DIR}
program=tools/colorphrase
cd "$root" || exit 2
found=0

# A quoted include resolves against the including file's folder, then against the include
# roots the libraries use (tools/ and the program's folder, which holds serve/).
check_includes() {
  local file=$1 line name
  while IFS= read -r line; do
    name=${line#*\"}
    name=${name%%\"*}
    local here
    here=$(dirname "$file")
    for candidate in "$here/$name" "tools/$name" "$program/$name"; do
      [ -f "$candidate" ] || continue
      local resolved
      resolved=$(realpath --relative-to=. "$candidate")
      case $resolved in
        "$program"/serve/*) [ "${2:-}" = serve ] || { echo "$file includes $resolved"; found=1; } ;;
        "$program"/*) echo "$file includes $resolved (the program's folder)"; found=1 ;;
      esac
      break
    done
  done < <(grep -E '^\s*#\s*include\s+"' "$file")
}

for file in $(git ls-files tools/imaging tools/luts python/src "$program/serve" | grep -E '\.(cpp|h)$'); do
  case $file in
    "$program"/serve/serve_command.*) continue ;;  # the command is the program's
    "$program"/serve/*) check_includes "$file" serve ;;
    *) check_includes "$file" ;;
  esac
done

for cmake in tools/imaging/CMakeLists.txt tools/luts/CMakeLists.txt python/CMakeLists.txt \
  "$program/serve/CMakeLists.txt"; do
  [ -f "$cmake" ] || continue
  # Only the serve command is the program's; it is added to the program by the program's file.
  if grep -nE 'colorphrase_cli|tools/colorphrase/[a-z_]+\.(cpp|h)|\.\./[a-z_]+\.cpp|tools/colorphrase/lut' "$cmake"; then
    echo "$cmake names a source or target of the program"
    found=1
  fi
done

# Every source that serve's library lists exists (a stale name once hid what it lacked).
for source in $(sed -n '/add_library(colorphrase_serve/,/)/p' "$program/serve/CMakeLists.txt" |
  grep -oE '[a-z_]+\.cpp'); do
  [ -f "$program/serve/$source" ] || { echo "$program/serve/CMakeLists.txt names missing $source"; found=1; }
done
exit $found
