#!/usr/bin/env bash
# Configures a build folder (default build) as the test command builds it:
# scripts/test.sh and scripts/bench_build.sh both start here.
# The test build is optimised lightly and carries no debug information: it is
# built from scratch on a two-core machine within the CI budget. The
# benchmarks are built and run by their own scripts (scripts/bench_*.sh). A
# warning stops the build: the count stays at zero.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B "${1:-build}" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" -DBUILD_TESTING=ON -DBUILD_BENCHMARKS=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
