#!/bin/sh
# Peak memory of reading a mission file of a million points, beside reading
# one of 201 points (what a mission holds) and a process that reads nothing.
# Each read runs in a process of its own. Prints each peak and the ratios
# (goal: a ratio to the 201-point read near 1).
# Usage: scripts/bench_missions.sh BUILD_DIR [points ...]   (build with -DBUILD_BENCHMARKS=ON)
set -eu
build=${1:?build directory}
shift
exec "$build/bin/mission_file_bench" "$@"
