#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Instructions per pixel of the library call alone (callgrind), the same on every run: for
# comparing two builds on machines whose timings vary. One band of each page, both entries; then
# the same counts per stage of the pass (bench/stage_instructions.py).
#
#   bench/count_instructions.sh [ROWS]     (default 128 rows; needs valgrind and `make bench`'s build)
#
# BENCH_DIR (default build-bench) holds the binaries; pages are written once under it.
set -euo pipefail
cd "$(dirname "$0")/.."
bench_dir=${BENCH_DIR:-build-bench}
rows=${1:-128}
band="$bench_dir/bin/colorphrase_bench_band"
page_writer="$bench_dir/bin/colorphrase_bench_page"
for tool in "$band" "$page_writer"; do
  [[ -x $tool ]] || { echo "missing $tool: run make bench-instructions" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
# Valgrind runs no AVX-512, so the counts are those of the AVX2 kernels.
pages_dir="$bench_dir/instruction-pages"
mkdir -p "$pages_dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-22s %-5s %10s  %s\n' "band" "entry" "Ir/pixel" "output hash"
# Bands in the middle of the pages from photographs and of uniform noise, across the photographs
# of the document, then the same on the drawn pages (the document's text and its photos).
runs=()
for page_and_row in flower:3000 tulips:3000 flower-grain:3000 uniform:3000 document-photos:4500 \
  photo:3000 grain:3000 noise:3000 document:1000 document:4500; do
  name=${page_and_row%%:*}
  first=${page_and_row##*:}
  ppm="$pages_dir/$name.ppm"
  [[ -f $ppm ]] || "$page_writer" "$name" "$ppm" >/dev/null
  for entry in ptr rgb8; do
    out="$work/$name-$first-$entry.out"
    valgrind --tool=callgrind --dump-instr=yes --toggle-collect=process_rgb8 \
      --toggle-collect=process_mimic_data --callgrind-out-file="$out" "$band" "$ppm" "$entry" \
      "$first" "$rows" >"$work/hash" 2>"$work/log"
    total=$(awk '/^(summary|totals):/ {print $2; exit}' "$out")
    width=$(head -c 20 "$ppm" | tr '\n' ' ' | awk '{print $2}')
    awk -v t="$total" -v px="$((width * rows))" -v band="$name@$first" -v e="$entry" \
      -v h="$(cat "$work/hash")" 'BEGIN {printf "%-22s %-5s %10.1f  %s\n", band, e, t / px, h}'
    runs+=("$name@$first/$entry=$out:$((width * rows))")
  done
done
echo
echo "Instructions per pixel by stage:"
python3 bench/stage_instructions.py "$band" "${runs[@]}"
