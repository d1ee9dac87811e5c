#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Debian symbols file names exactly the functions the export map makes global: a function
# added to the library's interface needs its line there too (with the version it came in), or
# the package build fails on it.
set -euo pipefail
cd "$1"
exported=$(sed -n '/global:/,/local:/ s/^ *\([a-z_0-9]*\);.*/\1/p' cmake/colorphrase.map | sort)
listed=$(sed -n 's/^ \([a-z_0-9]*\)@Base .*/\1/p' debian/libcolorphrase0.symbols | sort)
if [ "$exported" != "$listed" ]; then
  echo "cmake/colorphrase.map and debian/libcolorphrase0.symbols differ:" >&2
  diff <(echo "$exported") <(echo "$listed") >&2 || true
  exit 1
fi
echo "the symbols file lists the $(echo "$exported" | wc -l) exported functions"
