#!/bin/bash
# scripts/bench_cpu.sh while the build folder it measures is written over:
# once the program runs, the probe it loads is copied over in place in the
# build folder (cp truncates and rewrites the file, as copying a build over
# another does). The benchmark runs everything from its own copies, so the
# program must go on and the run must give its result; a program that ends
# during the measurement must fail the run.
#
#   bench_cpu_rewritten_build_test.sh <source dir> <build dir>
set -uo pipefail
src=$1
build=$2

work="$(mktemp -d)"
bench=
cleanup() {
  [ -n "$bench" ] && kill "$bench" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# A build folder of its own, so the real one is never touched.
mkdir -p "$work/build/bin" "$work/tmp"
for t in Cubelogic_Downloader bench_probe.so sim_boards floor_window port_index; do
  cp "$build/bin/$t" "$work/build/bin/" || exit 1
done
cp "$build"/bin/lib*.so "$work/build/bin/" 2>/dev/null

# The benchmark's temporary folder lies in $work/tmp: its program is found there.
TMPDIR="$work/tmp" "$src/scripts/bench_cpu.sh" "$work/build" 2 1 > "$work/bench.out" 2>&1 &
bench=$!

# Waits up to 120 s for <condition...>; false when the benchmark ended first.
wait_for() {
  for _ in $(seq 1200); do
    "$@" && return 0
    kill -0 "$bench" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
program() { pgrep -f "^$work/tmp/.*/prog/Cubelogic_Downloader" | head -1; }
probe_loaded() { local p; p=$(program) && [ -n "$p" ] && grep -q 'bench_probe\.so' "/proc/$p/maps" 2>/dev/null; }
painted() { grep -q '^hub-first-paint-ms' "$work"/tmp/*/program.out 2>/dev/null; }
wait_for probe_loaded || { echo "the program did not start with the probe"; cat "$work/bench.out"; exit 1; }
wait_for painted || { echo "the hub did not paint"; cat "$work/bench.out"; exit 1; }

cp "$build/bin/bench_probe.so" "$work/build/bin/bench_probe.so"   # in place: same file, truncated and written

wait "$bench"
status=$?
bench=
cat "$work/bench.out"
[ "$status" -eq 0 ] || { echo "the benchmark failed (exit status $status)"; exit 1; }
grep -q '^this build: CPU while polling' "$work/bench.out" || { echo "no result"; exit 1; }
# The program still ran at the end of the measurement.
grep -qE '^run 1: .*program RSS [1-9][0-9]* -> [1-9][0-9]* kB' "$work/bench.out" || { echo "the program was gone"; exit 1; }
