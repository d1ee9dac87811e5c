#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Wall time of the CUPS filter on a 600-dpi US-letter job (5100 x 6600, PAGES pages) of
# uncompressed 8-bit RGB raster, on 1, 2, 4 and all cores (colorphrase-threads), with the
# benchmarks' full scenario (mimic + tone + two sentences); every output must have the bytes of
# the one-thread run.
#
#   bench/cups_wall_time.sh
#
# Environment: COLORPHRASE_CUPS (default build/bin/colorphrase-cups), RASTER_TOOL (default
# build-bench/bin/colorphrase_bench_raster), PAGE (a page of colorphrase_bench_page; default
# flower, a photograph), PAGES (default 2), RUNS (timed runs per case, default 3), WORK_DIR
# (default build-bench/cups). Without the filter or the tool the script says so and exits 0.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
filter=${COLORPHRASE_CUPS:-$root/build/bin/colorphrase-cups}
raster_tool=${RASTER_TOOL:-$root/build-bench/bin/colorphrase_bench_raster}
page=${PAGE:-flower}
pages=${PAGES:-2}
runs=${RUNS:-3}
work=${WORK_DIR:-$root/build-bench/cups}
# shellcheck source=bench/scenario.sh
source "$root/bench/scenario.sh"
# shellcheck source=bench/tool_checks.sh
source "$root/bench/tool_checks.sh"

echo "== CUPS filter, ${pages} ${page} page(s) ${width} x ${height}, uncompressed raster =="
skip_without program "make build, and the bench preset" "$filter" "$raster_tool"

mkdir -p "$work"
input="$work/$page.ras"
"$raster_tool" "$page" "$input" "$width" "$height" "$pages"
options="colorphrase-mimic=$mimic colorphrase-tone=$tone colorphrase-text=\"$phrase\""

mpx=$(awk -v w=$width -v h=$height -v n="$pages" 'BEGIN { printf "%.2f", w * h * n / 1e6 }')
TIMEFORMAT="%R"
cores=$(nproc)
one=""
for threads in 1 2 4 "$cores"; do
  # Timed to /dev/null (replacing a file of 200 MB costs more than writing it), then once more
  # to a file for the comparison.
  best=""
  for _ in $(seq "$runs"); do
    seconds=$({ time "$filter" 1 bench bench 1 "$options colorphrase-threads=$threads" "$input" \
      >/dev/null 2>&1; } 2>&1)
    best=$(awk -v a="$best" -v b="$seconds" 'BEGIN { print (a == "" || b < a) ? b : a }')
  done
  rm -f "$work/out-$threads.ras"
  "$filter" 1 bench bench 1 "$options colorphrase-threads=$threads" "$input" \
    >"$work/out-$threads.ras" 2>/dev/null
  [ -n "$one" ] || one=$best
  cmp -s "$work/out-1.ras" "$work/out-$threads.ras" || { echo "threads=$threads: other bytes"; exit 1; }
  awk -v t="$threads" -v s="$best" -v mpx="$mpx" -v one="$one" \
    'BEGIN { printf "%3d thread(s)  %7.3f s  %8.1f Mpx/s  %5.2fx one thread\n", t, s, mpx / s, one / s }'
done
