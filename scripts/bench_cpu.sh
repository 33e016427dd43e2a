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
#   scripts/bench_cpu.sh [build-dir] [seconds] [runs] [other-build-dir]
#       (BUILD_DIR, SECONDS_MEASURED, RUNS; defaults: build, 60, 3)
#
# With other-build-dir (another build of the program, e.g. before a change)
# its program is measured in each run too, beside the same floor.
# MINIMISED=1 measures with the hub minimised (iconified) after the scope
# started (goal: under 1.5 %). The simulated boards' analog values move with
# every debug record; the run checks that they do (the value labels repaint)
# and reports what the hub painted per second: the chart (it redraws at most
# ten times a second), the value labels, the receive indicator and the
# window's paint passes.
#
# Needs the targets Cubelogic_Downloader, bench_probe.so (loaded into the
# unchanged program with LD_PRELOAD: it presses the scope's START after the
# hub's first paint), sim_boards, floor_window and port_index (benchmarks
# built). The program runs from a copy in a temporary folder with its own HOME
# and settings. It also reports the program's resident-memory growth while the
# scope records, the X server's CPU and the bytes the boards sent.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-${BUILD_DIR:-$here/build}}" && pwd)"
seconds="${2:-${SECONDS_MEASURED:-60}}"
runs="${3:-${RUNS:-3}}"
other="${4:-}"
[ -n "$other" ] && other="$(cd "$other" && pwd)"
series="${ACTIVE_SERIES:-32}"
minimised="${MINIMISED:-0}"
goal=3; [ "$minimised" = 1 ] && goal=1.5
settle=3   # after the hub's first paint: the scope starts, the series names arrive
for t in Cubelogic_Downloader bench_probe.so sim_boards floor_window port_index; do
  [ -x "$build/bin/$t" ] || { echo "$build/bin/$t not found (build it first)" >&2; exit 1; }
done

if [ -z "${CUBELOGIC_BENCH_IN_XVFB:-}" ]; then
  exec env CUBELOGIC_BENCH_IN_XVFB=1 MINIMISED="$minimised" xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$seconds" "$runs" $other
fi

tmp="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT INT TERM
source "$here/scripts/bench_programs.sh"
probe="$tools/bench_probe.so"
# The X server this script runs under (xvfb-run starts it as our sibling).
xserver=$(pgrep -n -f "Xvfb :${DISPLAY#:}" || true)
hz=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }   # utime + stime of the process
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
# A process that ended is no longer running, though it stays readable in /proc until waited for.
running() { local s; s=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${s:0:1}" != Z ]; }
sent_bytes() { awk '/^wchar:/ {print $2}' "/proc/$1/io"; }
# The probe's last count of what the hub painted: "chart values activity passes".
paints() { grep '^paints ' "$1" | tail -1 | awk '{print $3, $5, $7, $9}'; }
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

# measure <program folder> <run>: prints "cpu floor xserver growth rate r0 r1 wall".
measure() {
  rm -f "$tmp/tty"
  start sim "$tools/sim_boards" "$tmp/tty"; sim=$last_pid
  for _ in $(seq 50); do [ -e "$tmp/tty" ] && break; sleep 0.1; done
  [ -e "$tmp/tty" ] || { echo "simulated boards did not start" >&2; cat "$tmp/sim.err" >&2; exit 1; }
  # The port as the chooser stores it: by path, and by its place in the list
  # (port_index) for the versions that go by the place.
  cat > "$tmp/config/Cubelogic_Downloader/Cubelogic_Downloader.conf" <<CONF
[Setup]
InstallerVersion=V2.22a
ComPort1.Port=$tmp/tty
ComComboBox1.Text=$tmp/tty
ComComboBox1.Tag=$("$tools/port_index" "$tmp/tty")
CBBaudrate.Tag=0
[Update]
CBCheckForUpdates.Checked=false
[Debug]
REDebugIntervall=50
RERemoteDisplayIntervall=250
ActiveSeries=$(((1 << series) - 1))
CONF
  local minimise=(); [ "$minimised" = 1 ] && minimise=(CUBELOGIC_BENCH_MINIMISE=1)
  start program CUBELOGIC_BENCH_CLICK=BStart "${minimise[@]}" LD_PRELOAD="$probe" "$1/Cubelogic_Downloader"; pid=$last_pid
  wait_for "$tmp/program.out" '^hub-first-paint-ms' || { echo "the hub did not paint" >&2; cat "$tmp/program.out" "$tmp/program.err" >&2; exit 1; }
  start floor "$tools/floor_window"; fpid=$last_pid
  wait_for "$tmp/floor.out" '^first-paint-ms' || { echo "the floor window did not paint" >&2; exit 1; }
  sleep "$settle"
  if [ "$minimised" = 1 ]; then
    wait_for "$tmp/program.out" '^hub-minimised' || { echo "the hub was not minimised" >&2; exit 1; }
  fi

  local x0=0 x1=0
  c0=$(cpu_ticks "$pid"); f0=$(cpu_ticks "$fpid"); r0=$(rss_kb "$pid"); s0=$(sent_bytes "$sim"); t0=$(date +%s%N)
  [ -n "$xserver" ] && x0=$(cpu_ticks "$xserver")
  read -r pc0 pv0 pa0 pp0 <<<"$(paints "$tmp/program.out")"
  sleep "$seconds"
  # A program that ended meanwhile (a crash) gives no result.
  if ! running "$pid"; then
    local status=0
    wait "$pid" || status=$?
    echo "the program ended during the measurement (exit status $status)" >&2
    tail -5 "$tmp/program.err" >&2
    stop "$fpid"; stop "$sim"
    exit 1
  fi
  c1=$(cpu_ticks "$pid"); f1=$(cpu_ticks "$fpid"); r1=$(rss_kb "$pid"); s1=$(sent_bytes "$sim"); t1=$(date +%s%N)
  [ -n "$xserver" ] && x1=$(cpu_ticks "$xserver")
  read -r pc1 pv1 pa1 pp1 <<<"$(paints "$tmp/program.out")"
  stop "$pid"; stop "$fpid"; stop "$sim"
  rm -f "$tmp/program.out" "$tmp/floor.out"
  # The probe prints once a second: the counts are a second apart at most.
  awk -v c=$((c1 - c0)) -v f=$((f1 - f0)) -v x=$((x1 - x0)) -v r0="$r0" -v r1="$r1" -v s=$((s1 - s0)) \
      -v a="$t0" -v b="$t1" -v hz="$hz" -v pc=$((pc1 - pc0)) -v pv=$((pv1 - pv0)) -v pa=$((pa1 - pa0)) -v pp=$((pp1 - pp0)) 'BEGIN {
    w = (b - a) / 1e9
    printf "%.3f %.3f %.3f %.0f %.0f %d %d %.3f %.1f/%.1f/%.1f/%.1f\n", 100 * c / hz / w, 100 * f / hz / w, 100 * x / hz / w,
           (r1 - r0) * 60 / w, s / w, r0, r1, w, pc / w, pv / w, pa / w, pp / w }'
}

# The values must move: shown, the value labels repaint with the records.
check_moving() {
  [ "$minimised" = 1 ] && return 0
  awk -v p="$1" 'BEGIN {split(p, v, "/"); exit !(v[2] >= 1)}' \
    || echo "WARNING: the value labels did not repaint: the boards' values do not move" >&2
}

declare -a prog floor xs growth rate oprog ofloor oxs ogrowth
for ((i = 0; i < runs; i++)); do
  order=(prog); [ -n "$other" ] && { ((i % 2)) && order=(other prog) || order=(prog other); }
  for what in "${order[@]}"; do
    if [ "$what" = prog ]; then
      read -r prog[i] floor[i] xs[i] growth[i] rate[i] r0 r1 wall painted <<<"$(measure "$tmp/prog")"
      [ -n "${prog[i]}" ] || exit 1   # measure said why
      printf 'run %d: %.1f s, program %s %% of one core, floor %s %%, X server %s %%; program RSS %d -> %d kB (%s kB/min); boards sent %s bytes/s; painted per second chart/values/indicator/passes %s\n' \
        $((i + 1)) "$wall" "${prog[i]}" "${floor[i]}" "${xs[i]}" "$r0" "$r1" "${growth[i]}" "${rate[i]}" "$painted"
      check_moving "$painted"
    else
      read -r oprog[i] ofloor[i] oxs[i] ogrowth[i] _ r0 r1 wall painted <<<"$(measure "$tmp/other")"
      [ -n "${oprog[i]}" ] || exit 1
      printf 'run %d: %.1f s, other build %s %% of one core, floor %s %%, X server %s %%; RSS %d -> %d kB (%s kB/min); painted per second chart/values/indicator/passes %s\n' \
        $((i + 1)) "$wall" "${oprog[i]}" "${ofloor[i]}" "${oxs[i]}" "$r0" "$r1" "${ogrowth[i]}" "$painted"
    fi
  done
done

# stats <values...>: min/median/max
stats() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {printf "%s/%s/%s", v[1], (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[NR]}'; }
median() { stats "$@" | cut -d/ -f2; }
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; tick $((1000 / hz)) ms = $(awk -v hz="$hz" -v s="$seconds" 'BEGIN {printf "%.3f", 100 / hz / s}') % over ${seconds} s"
report() {   # <label> <cpu array> <floor array> <X array> <growth array>
  local -n p=$2 f=$3 x=$4 g=$5
  awk -v lb="$1" -v ps="$(stats "${p[@]}")" -v pm="$(median "${p[@]}")" -v fs="$(stats "${f[@]}")" -v fm="$(median "${f[@]}")" \
      -v xs="$(stats "${x[@]}")" -v gm="$(median "${g[@]}")" -v r="$(median "${rate[@]}")" -v n="$runs" -v s="$seconds" \
      -v hz="$hz" -v n_series="$series" -v goal="$goal" -v mini="$([ "$minimised" = 1 ] && echo 1 || echo 0)" 'BEGIN {
    ratio = fm > 0 ? sprintf("%.1f", pm / fm) : sprintf("> %.0f (floor below one tick)", pm / (100 / hz / s))
    printf "%s: CPU while polling (debug data 50 ms, remote display 250 ms, scope recording %d series%s): program min/median/max %s %% of one core (goal <= %s %%: %s), floor (idle Qt Widgets window) %s %%, ratio of medians %s; X server %s %%; program RSS growth %s kB/min; boards sent %s bytes/s; %d runs of %d s\n",
           lb, n_series, mini ? ", hub minimised" : "", ps, goal, pm <= goal ? "met" : "NOT met", fs, ratio, xs, gm, r, n, s }'
}
report "this build" prog floor xs growth
[ -z "$other" ] || report "other build" oprog ofloor oxs ogrowth
