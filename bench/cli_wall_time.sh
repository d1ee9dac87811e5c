#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Wall time of `colorphrase apply` on one 600-dpi US-letter page (5100 x 6600), with one thread
# and with all cores, using the full scenario of the benchmarks: mimic + tone + two sentences.
#
#   bench/cli_wall_time.sh
#
# Environment: COLORPHRASE_CLI (default build/bin/colorphrase), PAGE_TOOL (default
# build-bench/bin/colorphrase_bench_page), PAGE (photo, grain or document; default photo),
# RUNS (timed runs per case, default 3), WORK_DIR (default build-bench/cli).
# Without the command-line tool the script says so and exits 0.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cli=${COLORPHRASE_CLI:-$root/build/bin/colorphrase}
page_tool=${PAGE_TOOL:-$root/build-bench/bin/colorphrase_bench_page}
page=${PAGE:-photo}
runs=${RUNS:-3}
work=${WORK_DIR:-$root/build-bench/cli}
# shellcheck source=bench/scenario.sh
source "$root/bench/scenario.sh"
# shellcheck source=bench/tool_checks.sh
source "$root/bench/tool_checks.sh"

echo "== Command-line tool, ${page} page ${width} x ${height} =="
skip_without program "build it with 'make build'" "$cli"
skip_without program "build the bench preset first" "$page_tool"

mkdir -p "$work"
ppm="$work/$page.ppm"
input="$work/$page.tif"
output="$work/$page-out.tif"
"$page_tool" "$page" "$ppm" "$width" "$height"
# Uncompressed TIFF keeps decoding and encoding cheap next to the pass; without vips the tool
# reads the PPM itself.
if command -v vips >/dev/null 2>&1 && vips copy "$ppm" "$input"; then
  rm -f "$ppm"
else
  input=$ppm
  output="$work/$page-out.ppm"
fi

cores=$(nproc)
command_for() {
  printf '%q ' "$cli" apply "$input" "$output" --quiet --mimic "$mimic" --tone "$tone" \
    --phrase "$phrase" --threads "$1"
}
one=$(command_for 1)
all=$(command_for "$cores")

# The tool must work on this page before it is timed.
if ! eval "$one" >/dev/null; then
  echo "cli_wall_time: '$one' failed; skipped"
  exit 0
fi

mpx=$(awk -v w=$width -v h=$height 'BEGIN { printf "%.2f", w * h / 1e6 }')
if command -v hyperfine >/dev/null 2>&1; then
  csv="$work/times.csv"
  hyperfine --style basic --warmup 1 --runs "$runs" --export-csv "$csv" \
    -n "1 thread" "$one" -n "$cores threads" "$all"
  echo
  echo "case           mean s    Mpx/s"
  awk -F, -v mpx="$mpx" 'NR > 1 { printf "%-12s %8.3f %8.2f\n", $1, $2, mpx / $2 }' "$csv"
else
  echo "hyperfine not found; timing one run of each with bash's time"
  TIMEFORMAT="%R"
  for threads in 1 "$cores"; do
    seconds=$({ time eval "$(command_for "$threads")" >/dev/null; } 2>&1)
    awk -v t="$threads" -v s="$seconds" -v mpx="$mpx" \
      'BEGIN { printf "%2d thread(s)  %8.3f s %8.2f Mpx/s\n", t, s, mpx / s }'
  done
fi
