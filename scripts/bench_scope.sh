#!/bin/bash
# Scope benchmark: the cost of one debug-data sample from its arrival to the
# chart drawn (32 series, the hub's points in view, the hub chart's size),
# through the hub's own path beside QCustomPlot and Qt Charts each fed as its
# documentation recommends, and the scope's memory per recorded sample; then
# the peak memory and time of importing the largest CSV export (32 series x
# 1,000,000 rows; SCOPE_CSV_ROWS for another size) against the file's size
# and a block read of the same file; and the time and peak of exporting that
# recording against writing the same bytes from memory; then the hub's
# longest event-loop pause while it exports and loads 32 series x 1,200,000
# rows (SCOPE_PAUSE_ROWS for another size) against the idle hub's (goal: 100 ms).
#
#   scripts/bench_scope.sh [build-dir] [benchmark flags...]
#   (BUILD_DIR; default: build. Flags default to 5 repetitions, medians kept.)
#
# Draws offscreen unless QT_QPA_PLATFORM says otherwise (xcb under xvfb-run -a).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${BUILD_DIR:-$here/build}}"
shift || true
# Five repetitions, the median kept, unless flags are given.
[ $# -gt 0 ] || set -- --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
[ -x "$build/bin/scope_bench" ] || { echo "$build/bin/scope_bench not found (build it first)" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# Its own settings and runtime folder; the offscreen platform's notes on window hints are left out.
(cd "$tmp" && HOME="$tmp" XDG_CONFIG_HOME="$tmp" XDG_RUNTIME_DIR="$tmp" \
   QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bin/scope_bench" "$@") \
  2> >(grep -v "does not support propagateSizeHints" >&2) | tee "$tmp/out"
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
grep "^scope per sample" "$tmp/out"
[ -x "$build/bin/scope_csv_bench" ] || { echo "$build/bin/scope_csv_bench not found (build it first)" >&2; exit 1; }
(cd "$tmp" && TMPDIR="$tmp" "$build/bin/scope_csv_bench" ${SCOPE_CSV_ROWS:-}) | tee "$tmp/csv"
grep "^scope CSV import\|^scope CSV export" "$tmp/csv"
[ -x "$build/bin/scope_pause_bench" ] || { echo "$build/bin/scope_pause_bench not found (build it first)" >&2; exit 1; }
(cd "$tmp" && HOME="$tmp" XDG_CONFIG_HOME="$tmp" XDG_RUNTIME_DIR="$tmp" TMPDIR="$tmp" \
   QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bin/scope_pause_bench" ${SCOPE_PAUSE_ROWS:-}) \
  2> >(grep -v "does not support propagateSizeHints" >&2) | tee "$tmp/pause"
grep "^scope file jobs" "$tmp/pause"
