#!/bin/bash
# Start-up benchmark: time from the program's process start to the first paint
# of the hub window as the X server receives it (paint_watch: an XDAMAGE
# watcher that starts the program itself and stops at the first damage of a
# mapped top-level window of at least 900x760, the hub, not the splash, after
# which the window holds more than its background colour), beside its floor:
# a QApplication with one QLabel of the same size (floor_window), measured the
# same way under the same X server. Nothing inside the program is timed.
# Runs alternate; min / median / max are reported. Goal: median ratio <= 2.0.
#
#   scripts/bench_startup.sh [build-dir] [runs] [other-build-dir]
#       (BUILD_DIR, RUNS; defaults: build, 11)
#
# With other-build-dir (another build of the program, e.g. before a change)
# its program runs in the same rotation and is reported beside its own ratio.
# BENCH_SCREEN sets the X server's screen (default 1280x1024, where the hub,
# 1025 pixels high, does not fit and scrolls; 1920x1080 it fits).
#
# Needs the targets Cubelogic_Downloader, sim_boards, floor_window,
# paint_watch and port_index (benchmarks built). Runs in its own Xvfb. The
# program runs from a copy in a temporary folder with its own HOME and
# settings: terms of use accepted, no online check, the port of the simulated
# boards (as a user who points it at a board: the hub opens only with a port).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-${BUILD_DIR:-$here/build}}" && pwd)"
runs="${2:-${RUNS:-11}}"
other="${3:-}"
[ -n "$other" ] && other="$(cd "$other" && pwd)"
for t in Cubelogic_Downloader sim_boards floor_window paint_watch port_index; do
  [ -x "$build/bin/$t" ] || { echo "$build/bin/$t not found (build it first)" >&2; exit 1; }
done
[ -z "$other" ] || [ -x "$other/bin/Cubelogic_Downloader" ] || { echo "$other/bin/Cubelogic_Downloader not found" >&2; exit 1; }

if [ -z "${CUBELOGIC_BENCH_IN_XVFB:-}" ]; then
  exec env CUBELOGIC_BENCH_IN_XVFB=1 xvfb-run -a -s "-screen 0 ${BENCH_SCREEN:-1280x1024}x24" "$0" "$build" "$runs" $other
fi

tmp="$(mktemp -d)"
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT INT TERM
source "$here/scripts/bench_programs.sh"

"$tools/sim_boards" "$tmp/tty" > "$tmp/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do [ -e "$tmp/tty" ] && break; sleep 0.1; done
[ -e "$tmp/tty" ] || { echo "simulated boards did not start" >&2; cat "$tmp/sim.log" >&2; exit 1; }
port_index="$("$tools/port_index" "$tmp/tty")"

# The port is stored as the chooser stores it: by path, and by its place in
# the list (port_index) for the versions that go by the place.
write_settings() {
  cat > "$tmp/config/Cubelogic_Downloader/Cubelogic_Downloader.conf" <<CONF
[Setup]
InstallerVersion=V2.22a
ComPort1.Port=$tmp/tty
ComComboBox1.Text=$tmp/tty
ComComboBox1.Tag=$port_index
CBBaudrate.Tag=0
[Update]
CBCheckForUpdates.Checked=false
CONF
}

# run_one <program>: the watcher's lines for its first 900x760 paint.
run_one() {
  write_settings
  (cd "$tmp" && HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" \
     XDG_RUNTIME_DIR="$tmp/runtime" "$tools/paint_watch" 900x760 --timeout 60 -- "$1" 2>/dev/null) || true
}
field() { awk -v k="$1" '$1 == k {print $2}' <<<"$2"; }

declare -a hub floor rss libs frss flibs ohub orss olibs
for ((i = 0; i < runs; i++)); do
  # Alternate the order so neither side always runs on a warmer cache.
  order=(program floor); ((i % 2)) && order=(floor program)
  [ -n "$other" ] && { ((i % 2)) && order=(other "${order[@]}") || order+=(other); }
  for what in "${order[@]}"; do
    case $what in
      program) out="$(run_one "$tmp/prog/Cubelogic_Downloader")"
               hub[i]="$(field server-paint-ms "$out")"; rss[i]="$(field rss-kb "$out")"; libs[i]="$(field shared-libs "$out")"
               [ -n "${hub[i]}" ] || { echo "run $((i + 1)): the hub did not paint" >&2; exit 1; } ;;
      floor)   out="$(run_one "$tools/floor_window")"
               floor[i]="$(field server-paint-ms "$out")"; frss[i]="$(field rss-kb "$out")"; flibs[i]="$(field shared-libs "$out")" ;;
      other)   out="$(run_one "$tmp/other/Cubelogic_Downloader")"
               ohub[i]="$(field server-paint-ms "$out")"; orss[i]="$(field rss-kb "$out")"; olibs[i]="$(field shared-libs "$out")" ;;
    esac
  done
  printf 'run %2d: hub %7s ms (RSS %s kB, %s libraries); floor %7s ms (RSS %s kB, %s libraries)' \
    $((i + 1)) "${hub[i]}" "${rss[i]}" "${libs[i]}" "${floor[i]}" "${frss[i]}" "${flibs[i]}"
  [ -n "$other" ] && printf '; other build %7s ms (RSS %s kB, %s libraries)' "${ohub[i]}" "${orss[i]}" "${olibs[i]}"
  echo
done

# stats <values...>: min median max
stats() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {printf "%s %s %s", v[1], (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[NR]}'; }
ratios() { local -n a=$1; for ((k = 0; k < runs; k++)); do awk -v h="${a[k]}" -v f="${floor[k]}" 'BEGIN {printf "%.3f\n", h / f}'; done; }
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
report() {   # <label> <array name> <rss array> <libs array>
  local -n t=$2 r=$3 l=$4
  read -r tmin tmed tmax <<<"$(stats "${t[@]}")"
  read -r fmin fmed fmax <<<"$(stats "${floor[@]}")"
  read -r qmin qmed qmax <<<"$(stats $(ratios "$2"))"
  read -r _ rmed _ <<<"$(stats "${r[@]}")"; read -r _ frmed _ <<<"$(stats "${frss[@]}")"
  read -r _ lmed _ <<<"$(stats "${l[@]}")"; read -r _ flmed _ <<<"$(stats "${flibs[@]}")"
  awk -v lb="$1" -v t="$tmin/$tmed/$tmax" -v f="$fmin/$fmed/$fmax" -v q="$qmin/$qmed/$qmax" -v qm="$qmed" \
      -v r="$rmed" -v fr="$frmed" -v l="$lmed" -v fl="$flmed" -v n="$runs" 'BEGIN {
    printf "%s: start-up to the hub'"'"'s first paint at the X server min/median/max %s ms; floor (QApplication + QLabel) %s ms; ratio per run %s (goal median <= 2.0: %s); RSS at first paint %.1f MiB (floor %.1f MiB); %d shared libraries (floor %d); %d runs\n",
           lb, t, f, q, qm <= 2.0 ? "met" : "NOT met", r / 1024, fr / 1024, l, fl, n }'
}
report "this build" hub rss libs
if [ -n "$other" ]; then
  report "other build" ohub orss olibs
  paired=$(for ((k = 0; k < runs; k++)); do awk -v a="${hub[k]}" -v b="${ohub[k]}" 'BEGIN {printf "%.3f\n", a / b}'; done)
  read -r pmin pmed pmax <<<"$(stats $paired)"
  echo "this build / other build, run by run: min/median/max $pmin/$pmed/$pmax"
fi
