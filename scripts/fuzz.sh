#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan), replays each target's seed
# corpus in fuzz/corpus/<target>/ one input at a time, then fuzzes each target
# on a copy of that corpus for the given seconds (default 30). Fails on any
# crash, leak, sanitizer report, failed check or time-out; the input that did
# it is kept in <build>/fuzz-findings/.
#
#   FUZZ_JOBS       targets run at once (default 1)
#   FUZZ_TARGETS    the targets to run (default: every folder in fuzz/corpus)
#   FUZZ_BUILD_DIR  build folder (default build-fuzz)
#   FUZZ_SEED       libFuzzer's seed (default: a new one each run, printed)
#   FUZZ_RUNS       fuzz for this many executions per target instead of for
#                   the given seconds: with FUZZ_SEED each run starts the same
#                   mutations and does the same work, however busy the machine
#                   (CI uses both)
#   FUZZ_WINDOWS=1  also compile the window libraries with clang (a second
#                   compiler's reading of every window unit; left out of CI,
#                   where it cost minutes of a two-core build)
#   FUZZ_BUILD_ONLY=1 build the targets and stop (scripts/bench_build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
seconds="${1:-30}"
jobs="${FUZZ_JOBS:-1}"
build="${FUZZ_BUILD_DIR:-build-fuzz}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
# Every target has its seed corpus in fuzz/corpus/<target>/.
targets="${FUZZ_TARGETS:-$(cd fuzz/corpus && ls -d fuzz_* | tr '\n' ' ')}"
seed="${FUZZ_SEED:-}"
runs="${FUZZ_RUNS:-}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# The units built with a precompiled header are cached only with these.
# Paths below the checkout are hashed relative to it: a second clone hits the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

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
windows=()
[ "${FUZZ_WINDOWS:-}" = 1 ] && windows=(fuzz_window_libraries)
cmake --build "$build" --target $targets "${windows[@]}"
[ "${FUZZ_BUILD_ONLY:-}" = 1 ] && exit 0

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
findings="$build/fuzz-findings"
mkdir -p "$findings"
# A short allocation context: over a long run the memory ASan's stack depot
# takes would otherwise grow past the limit, with the program's own use flat.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:malloc_context_size=2}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
# A seeded run also needs Qt's hashes in the same order each time.
[ -n "$seed" ] && export QT_HASH_SEED=0

run_one() {
  local t="$1" dir="$work/$1"
  mkdir -p "$dir/corpus"
  cp -r "$root/fuzz/corpus/$t/." "$dir/corpus/"
  # libFuzzer watches the memory in a thread it starts with the process; a
  # short run can reach its exit, and the leak check, before that thread has
  # set itself up, and LeakSanitizer then reports the thread's attributes as
  # leaked. The seed replay and a counted run limit each allocation instead.
  local memory=(-rss_limit_mb=0 -malloc_limit_mb=2048)
  local common=(-timeout=10 -artifact_prefix="$findings/$t-")
  local rc=0
  # Every seed once, whole: a seed that fails names itself, apart from what
  # the fuzzing finds.
  local seeds=("$root/fuzz/corpus/$t"/*)
  if [ -e "${seeds[0]}" ]; then
    "$build/bin/$t" "${common[@]}" "${memory[@]}" "${seeds[@]}" >"$dir/replay.log" 2>&1 || rc=$?
  fi
  if [ "$rc" != 0 ]; then
    echo replay >"$dir/failed"
  else
    local budget=(-max_total_time="$seconds" -rss_limit_mb=2048)
    [ -n "$runs" ] && budget=(-runs="$runs" "${memory[@]}")
    local seeding=()
    [ -n "$seed" ] && seeding=(-seed="$seed")
    "$build/bin/$t" "${common[@]}" "${budget[@]}" "${seeding[@]}" -max_len="$(max_len "$t")" \
      -print_final_stats=1 "$dir/corpus" >"$dir/log" 2>&1 || rc=$?
  fi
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

sanitizer_report='ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer)|runtime error:'
failed=0
passed=0
for t in $targets; do
  dir="$work/$t"
  rc="$(cat "$dir/rc" 2>/dev/null || echo 1)"
  seeds="$(grep -c '^Executed ' "$dir/replay.log" 2>/dev/null || true)"
  executed="$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" 2>/dev/null | tail -1 || true)"
  used_seed="$(sed -n 's/^INFO: Seed: *//p' "$dir/log" 2>/dev/null | head -1 || true)"
  line="$(printf '%-24s %3s seeds  %9s executions  seed %-10s' "$t" "${seeds:-0}" "${executed:--}" "${used_seed:--}")"
  if [ "$rc" = 0 ] && ! grep -qsE "$sanitizer_report" "$dir/replay.log" "$dir/log"; then
    echo "$line ok"
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    if [ -e "$dir/failed" ]; then
      echo "$line FAILED on a seed (exit $rc): $(sed -n 's/^Running: //p' "$dir/replay.log" | tail -1)"
    else
      echo "$line FAILED (exit $rc)"
    fi
    grep -hsE 'ERROR|runtime error|check failed|SUMMARY|Test unit written' "$dir/replay.log" "$dir/log" |
      head -20 | sed 's/^/    /' || true
    cp "$dir/replay.log" "$findings/$t-replay.log" 2>/dev/null || true
    cp "$dir/log" "$findings/$t-fuzz.log" 2>/dev/null || true
    echo "    logs: $findings/$t-replay.log, $t-fuzz.log"
  fi
done
echo "fuzzing took $((SECONDS - start)) s"
echo "fuzz: $passed passed, $failed failed"
[ "$failed" = 0 ]
