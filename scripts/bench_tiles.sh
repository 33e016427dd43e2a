#!/bin/sh
# The online map showing a view of 5 x 4 tiles with an empty cache, from a
# local tile server (tests/support/tile_server.py), beside its floor: curl
# fetching the same 20 tiles from the same server over as many connections
# (6). Each run five times; prints the best times and the ratio. With a second
# build folder (another version of the code, e.g. before a change), its view
# is timed in the same run too.
# Usage: scripts/bench_tiles.sh BUILD_DIR [OTHER_BUILD_DIR]
set -eu
build=${1:?build directory}
other=${2:-}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT INT TERM
. "$here/scripts/local_server.sh"
start_local_server "$here/tests/support/tile_server.py" "$work/server.log"
template="http://127.0.0.1:$port/ok/{z}/{x}/{y}.png"

fail() { echo "$1" >&2; exit 1; }
best() { sort -n | head -n1; }
# The view's tiles: columns 17435..17439, rows 11358..11361 at zoom 15.
: > "$work/curl.args"
for x in 17435 17436 17437 17438 17439; do
    for y in 11358 11359 11360 11361; do
        printf -- '-o /dev/null http://127.0.0.1:%s/ok/15/%s/%s.png\n' "$port" "$x" "$y" >> "$work/curl.args"
    done
done
view() {
    for _ in 1 2 3 4 5; do
        "$1/bin/tile_view_bench" "$template" > "$work/view.out" 2>/dev/null || fail "$1: not every tile shown ($(cat "$work/view.out"))"
        read -r ms shown wanted < "$work/view.out"
        [ "$shown" -eq 20 ] && [ "$wanted" -eq 20 ] || fail "$1: $shown of $wanted tiles, not 20"
        echo "$ms"
    done | best
}
for _ in 1 2 3 4 5; do
    # shellcheck disable=SC2046
    curl -s -w '%{http_code}\n' --parallel --parallel-max 6 $(cat "$work/curl.args") > "$work/codes"
    [ "$(grep -c '^200$' "$work/codes")" -eq 20 ] || fail "curl: not every tile fetched"
done
for _ in 1 2 3 4 5; do
    start=$(date +%s%N)
    # shellcheck disable=SC2046
    curl -s --parallel --parallel-max 6 $(cat "$work/curl.args") 2>/dev/null
    echo $(( ($(date +%s%N) - start) / 1000000 ))
done | best > "$work/curl.ms"
curl_ms=$(cat "$work/curl.ms")
ratio() { awk -v v="$1" -v c="$curl_ms" 'BEGIN { if (c < 1) c = 1; printf "%.2f", v / c }'; }
view_ms=$(view "$build")
echo "curl: ${curl_ms} ms  view: ${view_ms} ms  (20 tiles, 6 connections)  ratio: $(ratio "$view_ms")"
if [ -n "$other" ]; then
    other_ms=$(view "$other")
    echo "other build ($other): ${other_ms} ms  ratio: $(ratio "$other_ms")"
fi
