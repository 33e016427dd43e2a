#!/bin/sh
# The online versions window's client on the fetch layer, beside its floors
# in the same run, from one local server (tests/fetch/fetch_server.py):
# - a 16 MiB download through the client, beside `curl -o /dev/null` of the
#   same address, taking turns; best and median of nine each, and their
#   ratios (goal <= 1.10);
# - the peak resident memory and CPU while the client reads an endless
#   chunk-size line, chunk extension, trailer, run of empty deflate blocks
#   and head for a few seconds, beside the same process idle for as long;
# - the peak resident memory of a download whose gzip body inflates to
#   250 MiB, under the download limit, beside the idle process (goal: within
#   64 MB of it).
# Every download must bring all 16,777,216 bytes, or the script fails.
# Usage: scripts/bench_fetch.sh BUILD_DIR [SECONDS]
set -eu
build=${1:?build directory}
seconds=${2:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
bench="$build/bin/online_fetch_bench"
[ -x "$bench" ] || { echo "needs $bench (build with BUILD_TESTING=ON)" >&2; exit 1; }
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT INT TERM
. "$here/scripts/local_server.sh"
start_local_server "$here/tests/fetch/fetch_server.py" "$work/server.log"
size=16777216
url="http://127.0.0.1:$port/bytes/$size"
export QT_QPA_PLATFORM=offscreen

fail() { echo "$1" >&2; exit 1; }
best() { sort -n | head -n1; }
median() { sort -n | sed -n 5p; }
# Once each before measuring: the server builds its body, the caches fill.
curl -s -o /dev/null "$url"
"$bench" download "$url" > /dev/null || fail "client: the first download failed"
# One timed download into $work/NAME.ms: "milliseconds bytes" from the
# command; all $size bytes or the script fails.
measure() {
    name=$1; shift
    "$@" > "$work/out" || fail "$name: the download failed"
    read -r ms got < "$work/out"
    [ "$got" -eq "$size" ] || fail "$name: $got of $size bytes downloaded"
    echo "$ms" >> "$work/$name.ms"
}
curl_download() {
    curl -s -o /dev/null -w '%{time_total} %{size_download}\n' "$url" | awk '{ printf "%.1f %d\n", $1 * 1000, $2 }'
}
for _ in 1 2 3 4 5 6 7 8 9; do
    measure curl curl_download
    measure client "$bench" download "$url"
done
curl_ms=$(best < "$work/curl.ms")
client_ms=$(best < "$work/client.ms")
curl_med=$(median < "$work/curl.ms")
client_med=$(median < "$work/client.ms")
ratio() { awk -v w="$1" -v c="$2" 'BEGIN { if (c < 1) c = 1; printf "%.2f", w / c }'; }
echo "16 MiB download: best curl ${curl_ms} ms, client ${client_ms} ms, ratio $(ratio "$client_ms" "$curl_ms");" \
     "median curl ${curl_med} ms, client ${client_med} ms, ratio $(ratio "$client_med" "$curl_med") (goal <= 1.10)"

read -r idle_kb idle_cpu <<EOT
$("$bench" idle "$seconds")
EOT
echo "idle ${seconds} s: peak ${idle_kb} kB, cpu ${idle_cpu} ms"
for path in chunkline chunkext trailers deflateblocks headlines; do
    read -r kb cpu took result <<EOT
$("$bench" hold "http://127.0.0.1:$port/$path" "$seconds")
EOT
    growth=$(awk -v a="$kb" -v b="$idle_kb" 'BEGIN { printf "%.2f", a / b }')
    echo "endless $path: peak ${kb} kB (x${growth} of idle), cpu ${cpu} ms over ${took} s, ends: ${result}"
done
read -r kb got result <<EOT
$("$bench" peak "http://127.0.0.1:$port/gzip/262144000")
EOT
[ "$result" = ok ] || fail "gzip body: the download failed ($result)"
echo "gzip body of 250 MiB inflated, ${got} bytes as sent: peak ${kb} kB," \
     "$(( (kb - idle_kb) / 1024 )) MB over idle (goal <= 64)"
