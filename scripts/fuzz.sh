#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and the window libraries
# (compiled only, so that clang reads every unit), and runs each target for the
# given seconds (default 30) on a copy of its seed corpus in fuzz/corpus/<target>/.
# Fails on any crash, leak, sanitizer report, failed check or time-out; the
# input that did it is kept in <build>/fuzz-findings/.
#
#   FUZZ_JOBS       targets run at once (default 1)
#   FUZZ_TARGETS    the targets to run (default: every folder in fuzz/corpus)
#   FUZZ_BUILD_DIR  build folder (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
seconds="${1:-30}"
jobs="${FUZZ_JOBS:-1}"
build="${FUZZ_BUILD_DIR:-build-fuzz}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
# Every target has its seed corpus in fuzz/corpus/<target>/.
targets="${FUZZ_TARGETS:-$(cd fuzz/corpus && ls -d fuzz_* | tr '\n' ' ')}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"

# Largest input per target: frames and firmware files reach past the splitter's
# 2048-character buffer and the 1500-character packet limit.
max_len() {
  case "$1" in
    fuzz_frames|fuzz_hexfile|fuzz_scope_csv|fuzz_bootloader_answers|fuzz_raw_log) echo 4096 ;;
    *) echo 2048 ;;
  esac
}

# Line tables are enough for the sanitizers' stack traces and build faster
# than full debug information.
flags="-O1 -gline-tables-only -DNDEBUG"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" \
  -DBUILD_FUZZERS=ON -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target $targets fuzz_window_libraries

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
findings="$build/fuzz-findings"
mkdir -p "$findings"
# A short allocation context: over a long run the memory ASan's stack depot
# takes would otherwise grow past the limit, with the program's own use flat.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:malloc_context_size=2}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen

run_one() {
  local t="$1" dir="$work/$1"
  mkdir -p "$dir/corpus"
  cp -r "$root/fuzz/corpus/$t/." "$dir/corpus/"
  local rc=0
  "$build/bin/$t" -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$t-" \
    "$dir/corpus" >"$dir/log" 2>&1 || rc=$?
  echo "$rc" >"$dir/rc"
}

start=$SECONDS
running=0
for t in $targets; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failed=0
passed=0
for t in $targets; do
  rc="$(cat "$work/$t/rc" 2>/dev/null || echo 1)"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t/log" | tail -1)"
  if [ "$rc" = 0 ] && ! grep -qE 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer)|runtime error:' "$work/$t/log"; then
    printf '%-18s %10s executions  ok\n' "$t" "${runs:-?}"
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf '%-18s %10s executions  FAILED (exit %s)\n' "$t" "${runs:-?}" "$rc"
    grep -E 'ERROR|runtime error|check failed|SUMMARY|Test unit written' "$work/$t/log" | head -20 | sed 's/^/    /'
  fi
done
echo "fuzzing took $((SECONDS - start)) s"
echo "fuzz: $passed passed, $failed failed"
[ "$failed" = 0 ]
