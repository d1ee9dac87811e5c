#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Job time of the printer application on a 600-dpi US-letter job (5100 x 6600, PAGES pages) of
# PWG raster, on 1, 2, 4 and all cores (colorphrase-threads), with the benchmarks' full scenario
# (mimic + tone + two sentences): from the log's "Starting print job." to its "Completed", so
# that sending the file is not counted. Every printed file must have the bytes of the one-thread
# job. The application runs on a loopback port with a state folder of its own.
#
#   bench/printer_app_wall_time.sh
#
# Environment: COLORPHRASE_PRINTER_APP (default build/bin/colorphrase-printer-app), RASTER_TOOL
# (default build-bench/bin/colorphrase_bench_raster), PAGE (default flower), PAGES (default 2),
# RUNS (jobs per case, default 3), WORK_DIR (default build-bench/printer-app), PORT (default
# 18631). Without the application, the tool or ipptool the script says so and exits 0.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
app=${COLORPHRASE_PRINTER_APP:-$root/build/bin/colorphrase-printer-app}
raster_tool=${RASTER_TOOL:-$root/build-bench/bin/colorphrase_bench_raster}
page=${PAGE:-flower}
pages=${PAGES:-2}
runs=${RUNS:-3}
work=${WORK_DIR:-$root/build-bench/printer-app}
port=${PORT:-18631}
# shellcheck source=bench/scenario.sh
source "$root/bench/scenario.sh"
# shellcheck source=bench/tool_checks.sh
source "$root/bench/tool_checks.sh"

echo "== printer application, ${pages} ${page} page(s) ${width} x ${height}, PWG raster =="
skip_without program "make build, and the bench preset" "$app" "$raster_tool"
skip_without command cups-ipp-utils ipptool

rm -rf "$work"
mkdir -p "$work/out"
input="$work/$page.pwg"
"$raster_tool" "$page" "$input" "$width" "$height" "$pages" pwg

export TMPDIR=$work SNAP_COMMON=$work
"$app" server -o listen-hostname=127.0.0.1 -o "server-port=$port" \
  -o "state-directory=$work/state" -o log-level=info >/dev/null 2>"$work/server.err" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.05
done
"$app" add -d bench -m colorphrase-pwg -v "file://$work/out"

cat >"$work/job.test" <<'EOF'
{
  OPERATION Print-Job
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR name requesting-user-name bench
  ATTR name job-name $ENV[JOB_NAME]
  ATTR mimeMediaType document-format image/pwg-raster
  GROUP job-attributes-tag
  ATTR text colorphrase-text "$ENV[PHRASE]"
  ATTR text colorphrase-tone "$ENV[TONE]"
  ATTR text colorphrase-mimic "$ENV[MIMIC]"
  ATTR text colorphrase-threads "$ENV[THREADS]"
  FILE $filename
  STATUS successful-ok
}
{
  OPERATION Get-Job-Attributes
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR integer job-id $job-id
  ATTR name requesting-user-name bench
  DELAY 0.02
  STATUS successful-ok
  EXPECT job-state WITH-VALUE 9 REPEAT-NO-MATCH REPEAT-LIMIT 3000
}
EOF

# Seconds between a job's start and its completion, from the log's millisecond stamps.
job_seconds() {
  grep -E "\[Job $1\] (Starting print job|Completed)" "$work/state/colorphrase-printer-app.log" |
    sed -E 's/^. \[[0-9-]+T([0-9]+):([0-9]+):([0-9.]+)Z\].*/\1 \2 \3/' |
    awk 'NR == 1 { t0 = $1 * 3600 + $2 * 60 + $3 } END { printf "%.3f", $1 * 3600 + $2 * 60 + $3 - t0 }'
}

export PHRASE=$phrase TONE=$tone MIMIC=$mimic
mpx=$(awk -v w="$width" -v h="$height" -v n="$pages" 'BEGIN { printf "%.2f", w * h * n / 1e6 }')
cores=$(nproc)
job=0
one=""
for threads in 1 2 4 "$cores"; do
  best=""
  for run in $(seq "$runs"); do
    job=$((job + 1))
    JOB_NAME="t$threads-$run" THREADS=$threads \
      ipptool -T 120 -f "$input" "ipp://127.0.0.1:$port/ipp/print/bench" "$work/job.test" >/dev/null
    seconds=$(job_seconds "$job")
    best=$(awk -v a="$best" -v b="$seconds" 'BEGIN { print (a == "" || b < a) ? b : a }')
    if [ "$threads" != 1 ] || [ "$run" != 1 ]; then
      cmp -s "$work/out/t1-1.prn" "$work/out/t$threads-$run.prn" ||
        { echo "threads=$threads: other bytes"; exit 1; }
      rm -f "$work/out/t$threads-$run.prn"
    fi
  done
  [ -n "$one" ] || one=$best
  awk -v t="$threads" -v s="$best" -v mpx="$mpx" -v one="$one" \
    'BEGIN { printf "%3d thread(s)  %7.3f s  %8.1f Mpx/s  %5.2fx one thread\n", t, s, mpx / s, one / s }'
done
