#!/bin/sh
# A 50 MB download through the online versions window against curl and a
# sync of its file (the window syncs its own), from the same local server,
# each run three times; prints the best times and the ratio (goal: window
# within 2 x curl). Every download must bring all 52,428,800
# bytes, or the script fails: a download that breaks off is fast, not a result.
# Usage: scripts/bench_download.sh BUILD_DIR
set -eu
build=${1:?build directory}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/www"
head -c 52428800 /dev/urandom > "$work/www/big.bin"
. "$here/scripts/local_server.sh"
start_local_server "$here/tests/online/file_server.py" "$work/www" "$work/server.log"
base="http://127.0.0.1:$port/"
printf '###\nHelmBoard V9.99a\n%sbig.bin\n\n\nbenchmark\n' "$base" > "$work/www/SV-Versions.txt"

size=52428800
fail() { echo "$1" >&2; exit 1; }
best() { sort -n | head -n1; }
# Each download must bring the whole file: a failed one is fast and no result.
# The window syncs the file to the disk before it takes an old one's place:
# the floor is curl's download with the same sync.
for _ in 1 2 3; do
    rm -f "$work/curl.bin"
    start=$(date +%s%N)
    curl -s -o "$work/curl.bin" "${base}big.bin"
    sync "$work/curl.bin"
    echo $(( ($(date +%s%N) - start) / 1000000 )) >> "$work/curl.ms"
    got=$(wc -c < "$work/curl.bin")
    [ "$got" -eq "$size" ] || fail "curl: $got of $size bytes downloaded"
done
for _ in 1 2 3; do
    "$build/bin/online_download_bench" "$base" > "$work/window.out" || fail "window: the download failed ($(cat "$work/window.out"))"
    read -r ms got < "$work/window.out"
    [ "${got:-0}" -eq "$size" ] || fail "window: ${got:-0} of $size bytes downloaded"
    echo "$ms" >> "$work/window.ms"
done
curl_ms=$(best < "$work/curl.ms")
window_ms=$(best < "$work/window.ms")
ratio=$(awk -v w="$window_ms" -v c="$curl_ms" 'BEGIN { if (c < 1) c = 1; printf "%.2f", w / c }')
echo "curl and sync: ${curl_ms} ms  window: ${window_ms} ms  (both $size bytes)  ratio: ${ratio} (goal <= 2.00)"
