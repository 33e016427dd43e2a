#!/bin/sh
# A 50 MB download through the online versions window against curl, from the
# same local server, each run three times; prints the best times and the ratio
# (goal: window within 2 x curl).
# Usage: scripts/bench_download.sh BUILD_DIR
set -eu
build=${1:?build directory}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/www"
head -c 52428800 /dev/urandom > "$work/www/big.bin"
python3 "$here/tests/online/file_server.py" "$work/www" "$work/server.log" > "$work/port" &
server=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -n1 "$work/port")
base="http://127.0.0.1:$port/"
printf '###\nHelmBoard V9.99a\n%sbig.bin\n\n\nbenchmark\n' "$base" > "$work/www/SV-Versions.txt"

best() { sort -n | head -n1; }
curl_ms=$(for _ in 1 2 3; do
    curl -s -o "$work/curl.bin" -w '%{time_total}\n' "${base}big.bin" | awk '{printf "%d\n", $1 * 1000}'
done | best)
window_ms=$(for _ in 1 2 3; do
    "$build/bin/online_download_bench" "$base" | awk '{print $1}'
done | best)
ratio=$(awk -v w="$window_ms" -v c="$curl_ms" 'BEGIN { if (c < 1) c = 1; printf "%.2f", w / c }')
echo "curl: ${curl_ms} ms  window: ${window_ms} ms  ratio: ${ratio} (goal <= 2.00)"
