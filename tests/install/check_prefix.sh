#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# `cmake --install BUILD --prefix P` writes everything under P: the library in P/LIBDIR (the
# directory GNUInstallDirs chose, multiarch for the prefix /usr), the CUPS filter in
# P/lib/cups/filter, and not one file outside P. CMake names every file it installs on its
# output, which is read here rather than install_manifest.txt, which another install of the same
# build may be rewriting.
#   check_prefix.sh BUILD LIBDIR
set -euo pipefail
build_dir=$1
libdir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log"
installed=$(sed -n 's/^-- \(Installing\|Up-to-date\): //p' "$work/install.log")
[ -n "$installed" ] || { echo "cmake --install named no file" >&2; exit 1; }
outside=$(grep -v "^$prefix/" <<<"$installed" || true)
if [ -n "$outside" ]; then
  echo "installed outside the prefix $prefix:" >&2
  echo "$outside" >&2
  exit 1
fi

test -f "$prefix/$libdir/libcolorphrase.so.0" || {
  echo "the library is not in $prefix/$libdir" >&2
  exit 1
}
grep -q "^libdir=\${prefix}/$libdir\$\|/$libdir\$" "$prefix/$libdir/pkgconfig/colorphrase.pc" || {
  echo "colorphrase.pc does not point at $libdir" >&2
  exit 1
}
if [ -f "$build_dir/bin/colorphrase-cups" ]; then
  test -x "$prefix/lib/cups/filter/colorphrase-cups" || {
    echo "the CUPS filter is not in $prefix/lib/cups/filter" >&2
    exit 1
  }
fi
echo "everything installed under the prefix: $(wc -l <<<"$installed") files"
