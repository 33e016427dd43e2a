#!/bin/bash
# Link benchmark: raw received bytes through the packet splitter, decoding and
# dispatch, beside the wire time of those bytes at 57600 and 1,000,000 baud
# (11 bits a byte); the ratio is wire time / processing time.
#
#   scripts/bench_link.sh [build-dir] [benchmark flags...]
#   (BUILD_DIR; default: build. Flags default to 5 repetitions, medians kept.)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${BUILD_DIR:-$here/build}}"
shift || true
# Five repetitions, the median kept, unless flags are given.
[ $# -gt 0 ] || set -- --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
[ -x "$build/bin/link_bench" ] || { echo "$build/bin/link_bench not found (build it first)" >&2; exit 1; }
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"$build/bin/link_bench" "$@" | tee "$out"
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
grep "^link:" "$out"
