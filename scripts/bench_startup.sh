#!/bin/bash
# Start-up benchmark: time from process start to the main window's first paint
# (all 30 windows created, offscreen) and the resident memory after start-up.
# Goal on the reference machine: under 400 ms and under 120 MB.
#
#   scripts/bench_startup.sh [path/to/Cubelogic_Downloader] [runs]
#
# The program runs from a copy in a temporary folder with its own settings
# (terms of use already accepted, no port, no online check), prints its
# figures at the first paint and ends.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$here/build/bin/Cubelogic_Downloader}"
runs="${2:-5}"
[ -x "$bin" ] || { echo "program not found: $bin (build it first)" >&2; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/prog" "$tmp/config/Cubelogic_Downloader" "$tmp/data"
cp "$bin" "$tmp/prog/"
cp "$(dirname "$bin")"/lib*.so "$tmp/prog/" 2>/dev/null || true
[ -e "$tmp/prog/libSkyvane.so" ] || : > "$tmp/prog/libSkyvane.so"   # no warning box
cat > "$tmp/config/Cubelogic_Downloader/Cubelogic_Downloader.conf" <<CONF
[Setup]
InstallerVersion=V2.22a
ComPort1.Port=$tmp/no-port
[Update]
CBCheckForUpdates.Checked=false
CONF

ms=(); rss=()
for ((i = 0; i < runs; i++)); do
  t0=$(date +%s%N)
  out="$(cd "$tmp" && CUBELOGIC_BENCH_T0_NS=$t0 QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$tmp/config" \
         XDG_DATA_HOME="$tmp/data" "$tmp/prog/$(basename "$bin")" 2>/dev/null)"
  ms+=("$(awk '/^first-paint-ms/ {print $2}' <<<"$out")")
  rss+=("$(awk '/^rss-kb/ {print $2}' <<<"$out")")
done
printf 'run %s: first paint %s ms, RSS %s kB\n' $(for ((i = 0; i < runs; i++)); do echo "$((i + 1)) ${ms[i]} ${rss[i]}"; done)
sorted=($(printf '%s\n' "${ms[@]}" | sort -n))
echo "first paint: median ${sorted[$((runs / 2))]} ms, best ${sorted[0]} ms (goal < 400 ms)"
maxrss=$(printf '%s\n' "${rss[@]}" | sort -n | tail -1)
echo "resident memory after start-up: $((maxrss / 1024)) MB (goal < 120 MB)"
