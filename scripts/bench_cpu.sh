#!/bin/bash
# CPU benchmark: the whole program polling the simulated boards (their own
# process) at the hub's smallest intervals (debug data 50 ms, remote display
# 250 ms) with the scope recording all 32 series (ACTIVE_SERIES=16: the first
# page only, as at a first start), under Xvfb. The CPU of the
# program's process alone is read from /proc/<pid>/stat over the measured
# time, after start-up; beside it, the floor: the smallest Qt Widgets program
# (floor_window) idle under the same X server for the same time. Median of
# the runs. Goal: the program under 3 % of one core.
#
#   scripts/bench_cpu.sh [build-dir] [seconds] [runs]   (BUILD_DIR, SECONDS_MEASURED, RUNS; defaults: build, 60, 3)
#
# Needs the targets Cubelogic_Downloader, startup_probe (the program's entry
# on the same libraries, with a probe of its first paints), sim_boards,
# floor_window and port_index (benchmarks built). The program runs from a
# copy in a temporary folder with its own HOME and settings. It also reports the program's
# resident-memory growth while the scope records, and the bytes the boards sent.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-${BUILD_DIR:-$here/build}}" && pwd)"
seconds="${2:-${SECONDS_MEASURED:-60}}"
runs="${3:-${RUNS:-3}}"
series="${ACTIVE_SERIES:-32}"
settle=3   # after the hub's first paint: the scope starts, the series names arrive
for t in Cubelogic_Downloader startup_probe sim_boards floor_window port_index; do
  [ -x "$build/bin/$t" ] || { echo "$build/bin/$t not found (build it first)" >&2; exit 1; }
done

if [ -z "${CUBELOGIC_BENCH_IN_XVFB:-}" ]; then
  exec env CUBELOGIC_BENCH_IN_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$seconds" "$runs"
fi

tmp="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT INT TERM
mkdir -p "$tmp/prog" "$tmp/home" "$tmp/config/Cubelogic_Downloader" "$tmp/data" "$tmp/runtime"
chmod 700 "$tmp/runtime"
cp "$build/bin/startup_probe" "$tmp/prog/"
cp "$build"/bin/lib*.so "$tmp/prog/" 2>/dev/null || true
[ -e "$tmp/prog/libSkyvane.so" ] || : > "$tmp/prog/libSkyvane.so"   # no warning box
hz=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }   # utime + stime of the process
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
sent_bytes() { awk '/^wchar:/ {print $2}' "/proc/$1/io"; }
# wait_for <file> <pattern>: up to 60 s.
wait_for() {
  for _ in $(seq 600); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
# start <name> <env...> -- <command...>: in the background, in the temporary folder.
start() {
  local name=$1; shift
  (cd "$tmp" && exec env HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" \
     XDG_RUNTIME_DIR="$tmp/runtime" CUBELOGIC_BENCH_T0_NS="$(date +%s%N)" CUBELOGIC_BENCH_UNTIL=none "$@") \
     > "$tmp/$name.out" 2> "$tmp/$name.err" &
  pids+=($!)
  last_pid=$!
}
stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

prog=(); floor=(); growth=(); rate=()
for ((i = 0; i < runs; i++)); do
  rm -f "$tmp/tty"
  start sim "$build/bin/sim_boards" "$tmp/tty"; sim=$last_pid
  for _ in $(seq 50); do [ -e "$tmp/tty" ] && break; sleep 0.1; done
  [ -e "$tmp/tty" ] || { echo "simulated boards did not start" >&2; cat "$tmp/sim.err" >&2; exit 1; }
  # The port as the chooser stores it: by path, and by its place in the list
  # (port_index) for the versions that go by the place.
  cat > "$tmp/config/Cubelogic_Downloader/Cubelogic_Downloader.conf" <<CONF
[Setup]
InstallerVersion=V2.22a
ComPort1.Port=$tmp/tty
ComComboBox1.Text=$tmp/tty
ComComboBox1.Tag=$("$build/bin/port_index" "$tmp/tty")
CBBaudrate.Tag=0
[Update]
CBCheckForUpdates.Checked=false
[Debug]
REDebugIntervall=50
RERemoteDisplayIntervall=250
ActiveSeries=$(((1 << series) - 1))
CONF
  start program CUBELOGIC_BENCH_CLICK=BStart "$tmp/prog/startup_probe"; pid=$last_pid
  wait_for "$tmp/program.out" '^hub-first-paint-ms' || { echo "the hub did not paint" >&2; cat "$tmp/program.out" "$tmp/program.err" >&2; exit 1; }
  start floor "$build/bin/floor_window"; fpid=$last_pid
  wait_for "$tmp/floor.out" '^first-paint-ms' || { echo "the floor window did not paint" >&2; exit 1; }
  sleep "$settle"

  c0=$(cpu_ticks "$pid"); f0=$(cpu_ticks "$fpid"); r0=$(rss_kb "$pid"); s0=$(sent_bytes "$sim"); t0=$(date +%s%N)
  sleep "$seconds"
  c1=$(cpu_ticks "$pid"); f1=$(cpu_ticks "$fpid"); r1=$(rss_kb "$pid"); s1=$(sent_bytes "$sim"); t1=$(date +%s%N)
  stop "$pid"; stop "$fpid"; stop "$sim"

  wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.3f", (b - a) / 1e9}')
  prog+=("$(awk -v c=$((c1 - c0)) -v hz="$hz" -v w="$wall" 'BEGIN {printf "%.3f", 100 * c / hz / w}')")
  floor+=("$(awk -v c=$((f1 - f0)) -v hz="$hz" -v w="$wall" 'BEGIN {printf "%.3f", 100 * c / hz / w}')")
  growth+=("$(awk -v r=$((r1 - r0)) -v w="$wall" 'BEGIN {printf "%.0f", r * 60 / w}')")
  rate+=("$(awk -v s=$((s1 - s0)) -v w="$wall" 'BEGIN {printf "%.0f", s / w}')")
  printf 'run %d: %.1f s, program %s %% of one core (%d ticks), floor %s %% (%d ticks); program RSS %d -> %d kB (%s kB/min); boards sent %s bytes/s\n' \
    $((i + 1)) "$wall" "${prog[i]}" $((c1 - c0)) "${floor[i]}" $((f1 - f0)) "$r0" "$r1" "${growth[i]}" "${rate[i]}"
done

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
mp=$(median "${prog[@]}"); mf=$(median "${floor[@]}"); mg=$(median "${growth[@]}"); mr=$(median "${rate[@]}")
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; tick $((1000 / hz)) ms = $(awk -v hz="$hz" -v s="$seconds" 'BEGIN {printf "%.3f", 100 / hz / s}') % over ${seconds} s"
awk -v p="$mp" -v f="$mf" -v g="$mg" -v r="$mr" -v n="$runs" -v s="$seconds" -v hz="$hz" -v n_series="$series" 'BEGIN {
  ratio = f > 0 ? sprintf("%.1f", p / f) : sprintf("> %.0f (floor below one tick)", p / (100 / hz / s))
  printf "CPU while polling (debug data 50 ms, remote display 250 ms, scope recording %d series): program median %.2f %% of one core, floor (idle Qt Widgets window) %.2f %%, ratio %s (goal < 3 %%: %s); program RSS growth %s kB/min; boards sent %s bytes/s; %d runs of %d s\n",
         n_series, p, f, ratio, p < 3 ? "met" : "NOT met", g, r, n, s }'
