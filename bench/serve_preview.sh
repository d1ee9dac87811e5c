#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Time of `colorphrase serve`'s preview of a 24-megapixel photograph (Debian's libjxl-testdata
# flower, enlarged to 6000 x 4000 and saved as JPEG), as the page asks for it while a phrase is
# typed: the same width each time, the tone changing. Prints the p50 and p90 of 40 previews,
# the first one (which scales the upload) apart.
#
#   bench/serve_preview.sh
#
# Environment: COLORPHRASE_CLI (default build/bin/colorphrase), WIDTH (default 1024), RUNS
# (default 40), WORK_DIR (default build-bench/serve). Without the program, libvips' vips tool,
# curl or the photograph, the script says so and exits 0.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cli=${COLORPHRASE_CLI:-$root/build/bin/colorphrase}
width=${WIDTH:-1024}
runs=${RUNS:-40}
work=${WORK_DIR:-$root/build-bench/serve}
flower=/usr/share/libjxl-testdata/jxl/flower/flower.png
# shellcheck source=bench/tool_checks.sh
source "$root/bench/tool_checks.sh"

echo "== serve preview, 24-megapixel photograph, ${width} px across =="
skip_without program "make build" "$cli"
skip_without file libjxl-testdata "$flower"
skip_without command "" vips curl

mkdir -p "$work"
photo="$work/photo-24mpx.jpg"
if [ ! -s "$photo" ]; then
  vips resize "$flower" "$work/enlarged.v" 4.2
  vips crop "$work/enlarged.v" "$photo[Q=90]" 0 0 6000 4000
  rm -f "$work/enlarged.v"
fi

log="$work/serve.log"
"$cli" serve --port 0 --max-upload-mb 64 >"$log" 2>&1 &
server=$!
trap 'kill -INT "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
url=""
for _ in $(seq 100); do
  url=$(sed -n 's/^colorphrase serve: \(http[^ ]*\) .*/\1/p' "$log")
  [ -n "$url" ] && break
  sleep 0.1
done
if [ -z "$url" ]; then
  echo "serve_preview: the server did not start:"
  cat "$log"
  exit 1
fi

id=$(curl -sf -H "Content-Type: image/jpeg" --data-binary @"$photo" "${url}api/images?name=photo.jpg" |
  sed -n 's/.*"id": "\([^"]*\)".*/\1/p')
preview() {
  curl -sf -o /dev/null -w '%{time_total}\n' "${url}api/render" --data \
    "{\"image\": \"$id\", \"phrase\": \"Make reds more vivid. Make skin tones slightly warmer.\", \"tone\": \"0,0.$1,0,0,0,0\", \"width\": $width}"
}
printf 'first preview (scales the upload): %.1f ms\n' "$(preview 1 | awk '{print $1 * 1000}')"
for i in $(seq "$runs"); do preview $((i % 9)); done | sort -n |
  awk '{t[NR] = $1 * 1000} END {printf "next %d previews: p50 %.1f ms, p90 %.1f ms\n", NR, t[int((NR + 1) / 2)], t[int(NR * 0.9)]}'
