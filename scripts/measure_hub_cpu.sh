#!/bin/sh
# CPU time of the hub while it polls the simulated boards at its smallest
# intervals (debug data 50 ms, remote display 250 ms, scope running).
# Goal: under 3 % of one core.
#
#   scripts/measure_hub_cpu.sh [build-dir] [seconds] [noscope]   (defaults: build, 60, scope running)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
seconds=${2:-60}
work=$(mktemp -d)
sim_pid=
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

"$build/bin/sim_boards" "$work/tty" > "$work/sim.log" 2>&1 &
sim_pid=$!
i=0
while [ ! -e "$work/tty" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
[ -e "$work/tty" ] || { echo "simulator did not start" >&2; cat "$work/sim.log" >&2; exit 1; }

QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bin/hub_cpu_probe" "$work/tty" "$seconds" ${3:-} 2>/dev/null | grep -E "hub polled|next name|ms version"
