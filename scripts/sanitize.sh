#!/usr/bin/env bash
# Builds the whole suite with AddressSanitizer and UndefinedBehaviorSanitizer
# in its own folder (build-sanitize) and runs every test as scripts/test.sh
# does, the X-server tests under xvfb-run included. Any report fails the test
# that made it: undefined behaviour stops the program, as does a memory error
# or a leak. Suppressions (scripts/sanitize/lsan.supp) cover only leaks in
# third-party libraries; undefined behaviour has none.
# Not part of CI: it takes far longer than CI's budget.
#
#   bash scripts/sanitize.sh [-R REGEX] [-j JOBS]
#
#   -R REGEX  only the tests whose names match (as ctest -R)
#   -j JOBS   tests run at once (default: two per core; the sanitizers make
#             each test slower, and the longest must stay within its deadline)
#
#   SANITIZE_BUILD_DIR  build folder (default build-sanitize)
#   SANITIZE_BUILD_JOBS compile jobs (default: ninja's own)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
regex=""
jobs="$(( $(nproc) * 2 ))"
while getopts "R:j:" opt; do
  case "$opt" in
    R) regex="$OPTARG" ;;
    j) jobs="$OPTARG" ;;
    *) sed -n '2,17p' "$0" >&2; exit 2 ;;
  esac
done
build="${SANITIZE_BUILD_DIR:-build-sanitize}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

supp="$root/scripts/sanitize"
# The build runs the test programs too (to list their cases): the same options
# hold there. A halt on the first report, with its stack, and an exit status
# that fails the test. Statics are checked for their order across our
# libraries. The fault injection tests preload a library of their own, ahead
# of the sanitizers' run-time: that order is meant.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_init_order=1:check_initialization_order=1:verify_asan_link_order=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"

# Line tables (-g1) are enough for the sanitizers' stack traces and build
# faster than full debug information.
# Every test runs a few times slower: its time limits and the watchdog's
# deadline (100 s otherwise) stretch three times.
export CUBELOGIC_TEST_DEADLINE_MS=300000
flags="-O1 -g1 -DNDEBUG -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
start=$(date +%s)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DBUILD_TESTING=ON -DBUILD_BENCHMARKS=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DTEST_TIME_SCALE=3 >/dev/null
cmake --build "$build" ${SANITIZE_BUILD_JOBS:+-j "$SANITIZE_BUILD_JOBS"}
built=$(date +%s)

# The tests on an X server (run through tests/support/on_xvfb.sh) may draw with Mesa, which
# unloads its driver when the display closes, before the leak check: the
# driver's frames would have no name to suppress them by. Preloaded, it stays.
xtests=$(cd "$build" && ctest --show-only=json-v1 | python3 -c '
import json, re, sys
regex = sys.argv[1]
for t in json.load(sys.stdin)["tests"]:
    if "on_xvfb.sh" in " ".join(t.get("command") or []) and re.search(regex, t["name"]):
        print(re.escape(t["name"]))' "${regex:-.}" | paste -sd'|')
lib="/usr/lib/$(gcc -print-multiarch)"
mesa=""
for f in "$lib/dri/swrast_dri.so" "$lib/libGLX_mesa.so.0"; do
  [ -e "$f" ] && mesa="$mesa${mesa:+ }$f"
done

args=(--output-on-failure -j "$jobs" --timeout 600)
[ -n "$regex" ] && args+=(-R "$regex")
status=0
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest "${args[@]}" ${xtests:+-E "^($xtests)\$"}) || status=$?
if [ -n "$xtests" ]; then
  (cd "$build" && QT_QPA_PLATFORM=offscreen LD_PRELOAD="$mesa" \
    ctest --output-on-failure -j "$jobs" --timeout 600 -R "^($xtests)\$") || status=$?
fi
echo "sanitize.sh: build $(( built - start )) s, tests $(( $(date +%s) - built )) s"
exit $status
