#!/bin/bash
# Start-up benchmark: time from process start to the first paint of the hub
# window, the window a user waits for (the main window shows first and hands
# over to it), beside its floor: the first paint of the smallest Qt Widgets
# program (floor_window), measured the same way under the same X server.
# Runs alternate between the two; medians are compared. Goal: ratio <= 2.5.
#
#   scripts/bench_startup.sh [build-dir] [runs]     (BUILD_DIR, RUNS; defaults: build, 11)
#
# Needs the targets Cubelogic_Downloader, startup_probe (the program's entry
# on the same libraries, with a probe of its first paints), sim_boards,
# floor_window and port_index (benchmarks built). Runs in its own Xvfb
# (xvfb-run -a). The program runs from a copy in a temporary folder with its own HOME and
# settings: terms of use accepted, no online check, the port of the simulated
# boards (as a user who points it at a board: the hub opens only with a port).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-${BUILD_DIR:-$here/build}}" && pwd)"
runs="${2:-${RUNS:-11}}"
for t in Cubelogic_Downloader startup_probe sim_boards floor_window port_index; do
  [ -x "$build/bin/$t" ] || { echo "$build/bin/$t not found (build it first)" >&2; exit 1; }
done

if [ -z "${CUBELOGIC_BENCH_IN_XVFB:-}" ]; then
  exec env CUBELOGIC_BENCH_IN_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$runs"
fi

tmp="$(mktemp -d)"
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT INT TERM
mkdir -p "$tmp/prog" "$tmp/home" "$tmp/config/Cubelogic_Downloader" "$tmp/data" "$tmp/runtime"
chmod 700 "$tmp/runtime"
cp "$build/bin/startup_probe" "$tmp/prog/"
cp "$build"/bin/lib*.so "$tmp/prog/" 2>/dev/null || true
[ -e "$tmp/prog/libSkyvane.so" ] || : > "$tmp/prog/libSkyvane.so"   # no warning box

"$build/bin/sim_boards" "$tmp/tty" > "$tmp/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do [ -e "$tmp/tty" ] && break; sleep 0.1; done
[ -e "$tmp/tty" ] || { echo "simulated boards did not start" >&2; cat "$tmp/sim.log" >&2; exit 1; }
port_index="$("$build/bin/port_index" "$tmp/tty")"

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

# run_one <what> <program>: prints the lines of its first paint.
run_one() {
  local t0
  t0=$(date +%s%N)
  (cd "$tmp" && HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" \
     XDG_RUNTIME_DIR="$tmp/runtime" CUBELOGIC_BENCH_T0_NS=$t0 CUBELOGIC_BENCH_UNTIL=hub \
     timeout 60 "$2" 2>/dev/null) || true
}

hub=(); main=(); rss=(); floor=()
for ((i = 0; i < runs; i++)); do
  write_settings
  if ((i % 2)); then
    f="$(run_one floor "$build/bin/floor_window")"
    p="$(run_one program "$tmp/prog/startup_probe")"
  else
    p="$(run_one program "$tmp/prog/startup_probe")"
    f="$(run_one floor "$build/bin/floor_window")"
  fi
  h="$(awk '/^hub-first-paint-ms/ {print $2}' <<<"$p")"
  [ -n "$h" ] || { echo "run $((i + 1)): the hub did not paint; program said:" >&2; echo "$p" >&2; exit 1; }
  hub+=("$h")
  main+=("$(awk '/^first-paint-ms/ {print $2}' <<<"$p")")
  rss+=("$(awk '/^rss-kb/ {v = $2} END {print v}' <<<"$p")")
  floor+=("$(awk '/^first-paint-ms/ {print $2}' <<<"$f")")
  printf 'run %2d: hub first paint %7s ms (main window %7s ms, RSS %s kB); floor %6s ms\n' \
    $((i + 1)) "${hub[i]}" "${main[i]}" "${rss[i]}" "${floor[i]}"
done

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
mh=$(median "${hub[@]}"); mm=$(median "${main[@]}"); mf=$(median "${floor[@]}")
maxrss=$(printf '%s\n' "${rss[@]}" | sort -n | tail -1)
load=$(cut -d' ' -f1-3 /proc/loadavg)
echo "load average $load on $(nproc) cores"
awk -v h="$mh" -v m="$mm" -v f="$mf" -v r="$maxrss" -v n="$runs" 'BEGIN {
  ratio = h / f
  printf "start-up to the hub'"'"'s first paint: median %.1f ms (main window %.1f ms), floor (Qt Widgets window) %.1f ms, ratio %.2f (goal <= 2.5: %s), RSS %.1f MB, %d runs each\n",
         h, m, f, ratio, ratio <= 2.5 ? "met" : "NOT met", r / 1024, n }'
