#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Each instruction set's kernel object may give the rest of the library its kernel set and
# nothing else: a shared inline function compiled there could be kept by the linker for code
# built for another set, and run instructions that processor lacks. (Sanitizer bookkeeping and
# the type descriptions of function types, which are data and alike everywhere, may be shared.)
# Usage: kernel_symbols_check.sh OBJECT... (or one argument of objects separated by ';')
set -euo pipefail
status=0
checked=0
objects=()
for argument in "$@"; do
  IFS=';' read -r -a split <<<"$argument"
  objects+=("${split[@]}")
done
for object in "${objects[@]}"; do
  case "$object" in *batch_kernels_*.o) ;; *) continue ;; esac
  checked=$((checked + 1))
  leaked=$(nm -C --defined-only "$object" | awk '$2 ~ /^[TWVuiDBR]$/' |
    grep -v -E 'colorphrase::(baseline|avx2|avx512)_kernels$| colorphrase::isa_(baseline|avx2|avx512)::' |
    grep -v -E ' (__odr_asan|__asan|___asan|__sancov|__start_|__stop_|typeinfo )' || true)
  if [ -n "$leaked" ]; then
    echo "$object shares symbols outside its instruction set's namespace:"
    echo "$leaked"
    status=1
  fi
done
[ "$checked" -gt 0 ] || { echo "no kernel objects given"; exit 1; }
echo "kernel objects checked: $checked"
exit $status
