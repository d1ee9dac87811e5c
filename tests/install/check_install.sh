#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the library into a fresh prefix and builds the C host program against the installed
# copy, once through the CMake package and once through pkg-config.
set -euo pipefail
build_dir=$1
source_dir=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
libdir=$(find "$work/prefix" -name 'libcolorphrase.so.0' -printf '%h\n' | head -n 1)
test -L "$libdir/libcolorphrase.so" && test -L "$libdir/libcolorphrase.so.0"
test -f "$work/prefix/include/colorphrase/colorphrase.h"

cmake -S "$source_dir/consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
LD_LIBRARY_PATH="$libdir" "$work/cmake-build/host_program"

export PKG_CONFIG_PATH="$libdir/pkgconfig"
cc -std=c11 -Wall -Werror "$source_dir/host_program.c" $(pkg-config --cflags --libs colorphrase) \
  -o "$work/pkg-config-host"
LD_LIBRARY_PATH="$libdir" "$work/pkg-config-host"

# Only the entry points are visible.
exported=$(nm -D --defined-only "$libdir/libcolorphrase.so.0" | awk '{print $3}' | sort | tr '\n' ' ')
[ "$exported" = "colorphrase_adjustment_free colorphrase_adjustment_new colorphrase_adjustment_process colorphrase_adjustment_process_rgb8 colorphrase_report_phrase colorphrase_version process_mimic_data process_rgb8 test_method test_method2 " ] || {
  echo "unexpected exports: $exported" >&2
  exit 1
}
echo "install checks passed"
