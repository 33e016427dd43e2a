#!/bin/bash
# File jobs of the map and the FTP window: the window's longest event-loop
# pause while the map plays a raw log back (200,000 OSD records; FILE_JOB_LINES
# for another count) and while the FTP browser downloads a file from the
# simulated WayBoard's card (4096 KiB; FILE_JOB_KIB for another size) to a
# folder that syncs as a slow card does, against the idle loop's in the same
# run (goal: 100 ms).
#
#   scripts/bench_file_jobs.sh [build-dir]
#   (BUILD_DIR; default: build)
#
# Draws offscreen unless QT_QPA_PLATFORM says otherwise (xcb under xvfb-run -a).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${BUILD_DIR:-$here/build}}"
[ -x "$build/bin/file_job_pause_bench" ] || { echo "$build/bin/file_job_pause_bench not found (build it first)" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# Its own settings and runtime folder; the offscreen platform's notes on window hints are left out.
(cd "$tmp" && HOME="$tmp" XDG_CONFIG_HOME="$tmp" XDG_RUNTIME_DIR="$tmp" TMPDIR="$tmp" \
   QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bin/file_job_pause_bench" ${FILE_JOB_LINES:-200000} ${FILE_JOB_KIB:-4096}) \
  2> >(grep -v "does not support propagateSizeHints" >&2) | tee "$tmp/out"
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
grep "^map and FTP file jobs" "$tmp/out"
