#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Wall time of one batch of photographs through the same adjustment on one machine, four ways:
# one `colorphrase apply --out-dir` process (all its threads), GNU parallel and xargs -P each
# running `apply --threads 1` per file, and the Python package's Dask route (apply_files on a
# local cluster of one-thread workers). The inputs are Debian's libjxl-testdata JPEGs of the
# flower photograph (2268 x 1512), or the files INPUTS names, copied COPIES times.
#
#   bench/batch_files.sh            CORES=2 (the processes, threads and workers; pinned to that
#                                   many cores with taskset), COPIES=4, RUNS=2 (best of)
#   INPUTS=/usr/share/libjxl-testdata/jxl/flower/flower_cropped.jpg COPIES=200 bench/batch_files.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cli=${COLORPHRASE_CLI:-$root/build/bin/colorphrase}
cores=${CORES:-2}
copies=${COPIES:-4}
runs=${RUNS:-2}
phrase="Make dark reds a lot more vivid. make all colors except skin tones slightly less cool."
work=$(mktemp -d /tmp/colorphrase-batch-XXXXXX)
trap 'rm -rf "$work"' EXIT

mkdir "$work/in"
for copy in $(seq "$copies"); do
  # shellcheck disable=SC2086  # INPUTS may be a pattern
  for file in ${INPUTS:-/usr/share/libjxl-testdata/jxl/flower/flower.png.im_q85_*.jpg}; do
    cp "$file" "$work/in/$copy-$(basename "$file")"
  done
done
count=$(ls "$work/in" | wc -l)
pin="taskset -c 0-$((cores - 1))"
size=$(vipsheader "$(ls "$work"/in/* | head -n 1)" | sed 's/: \([0-9]*x[0-9]*\).*/ \1/; s/.* //')
echo "== $count JPEG photographs ($size), $cores cores, best of $runs =="

best() {  # best NAME COMMAND...: the shortest wall time of RUNS runs, outputs made afresh
  local name=$1 best_ms='' start end ms
  shift
  for _ in $(seq "$runs"); do
    rm -rf "$work/out" && mkdir "$work/out"
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
    [ -n "$best_ms" ] && [ "$best_ms" -le "$ms" ] || best_ms=$ms
    [ "$(ls "$work/out" | wc -l)" -eq "$count" ] || { echo "$name: not every file made" >&2; exit 1; }
  done
  printf '%-48s %7d ms  %6.1f files/s\n' "$name" "$best_ms" "$(echo "$count * 1000 / $best_ms" | bc -l)"
}

best "apply --out-dir (one process, $cores threads)" \
  $pin "$cli" apply "$work"/in/*.jpg --out-dir "$work/out" --threads "$cores" --phrase "$phrase" -q
best "parallel -j $cores apply --threads 1" \
  $pin parallel -j "$cores" "$cli" apply {} "$work/out/{/}" --threads 1 --phrase "'$phrase'" -q \
  ::: "$work"/in/*.jpg
best "xargs -P $cores apply --threads 1" \
  sh -c "ls '$work'/in/*.jpg | $pin xargs -P $cores -I{} sh -c \
    '\"$cli\" apply \"\$1\" \"$work/out/\$(basename \"\$1\")\" --threads 1 --phrase \"$phrase\" -q' _ {}"
best "Dask apply_files ($cores workers, 1 thread each)" \
  $pin env PYTHONPATH="$root/build/python" /usr/bin/python3 -c "
import glob, sys
from dask.distributed import Client, LocalCluster
import colorphrase, colorphrase.dask
with LocalCluster(n_workers=$cores, threads_per_worker=1, processes=True,
                  dashboard_address=None) as cluster, Client(cluster) as client:
    adj = colorphrase.Adjustment('$phrase')
    reports = colorphrase.dask.apply_files(sorted(glob.glob('$work/in/*.jpg')), '$work/out',
                                           adj, client)
    sys.exit(0 if all(r['ok'] for r in reports) else 1)
"
