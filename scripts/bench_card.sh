#!/bin/sh
# Memory-card throughput through the FTP server at 1,000,000 baud, over a
# terminal paced at the line's speed, beside a client that asks the
# simulated WayBoard for the same blocks directly. Prints file bytes /
# (line capacity x time) for each (goal: downloads >= 0.65, uploads >= 0.6).
# Usage: scripts/bench_card.sh BUILD_DIR [KiB]   (build with -DBUILD_BENCHMARKS=ON)
set -eu
build=${1:?build directory}
QT_QPA_PLATFORM=offscreen "$build/bin/card_bench" "${2:-1024}"
