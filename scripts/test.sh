#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test (headless),
# then every fuzz target for a short, fixed while.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# The units built with a precompiled header are cached only with these.
# Paths below the checkout are hashed relative to it: a second clone hits the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
bash scripts/configure_tests.sh build
cmake --build build
# Most tests spend their time waiting for a board's answer, a time-out or a
# client program, so eight run per core (on two cores a third faster than
# four, the longest test still a quarter of its deadline).
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(( $(nproc) * 8 ))" --timeout 300)
# Every reader of outside bytes under libFuzzer (ASan + UBSan), two targets at
# a time: each seed once, then a fixed number of executions from a fixed seed,
# so that a run fails only on what the tree in hand does, the same on every
# run (scripts/fuzz.sh without FUZZ_SEED fuzzes anew, longer, by hand).
FUZZ_JOBS=2 FUZZ_SEED="${FUZZ_SEED:-1}" FUZZ_RUNS="${FUZZ_RUNS:-1500}" bash scripts/fuzz.sh
