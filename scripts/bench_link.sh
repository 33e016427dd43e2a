#!/bin/bash
# Link benchmark: received bytes through the packet splitter, the delivery,
# the check and decoding of each frame and the dispatch, beside the time the
# same bytes take on a 1,000,000 baud line at 10 bits a byte; the ratio is
# wire time / processing time (goal: >= 1000 for the 66-byte live record,
# whole frames or byte by byte). Cases: the 66- and 1122-byte records read
# whole, by 7 bytes and byte by byte; 66-byte frames through a real
# pseudo-terminal (paced at the line's rate, and all at once), where the
# kernel and the wake-ups set the pace: each is set beside a plain blocking
# read() loop taking the same bytes off the same terminal in the same run, and
# at the line's pace the last frame must reach its handler within 1.5 times
# the loop's time to its last byte; a second of the polling's mixed traffic.
# See tests/bench/link_bench.cpp.
#
#   scripts/bench_link.sh [build-dir [other-build-dir]] [-- benchmark flags...]
#   (BUILD_DIR; default: build. RUNS: runs of each build, default 5.)
#
# With a second build folder the two builds run in turn, so that the load of a
# shared machine falls on both alike; each case then shows min / median / max
# of the ratio over the runs for each build.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
builds=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do builds+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
[ ${#builds[@]} -gt 0 ] || builds=("${BUILD_DIR:-$here/build}")
runs="${RUNS:-5}"
for b in "${builds[@]}"; do
    [ -x "$b/bin/link_bench" ] || { echo "$b/bin/link_bench not found (build it first)" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for run in $(seq "$runs"); do
    for i in "${!builds[@]}"; do
        "${builds[$i]}/bin/link_bench" "$@" > "$work/out.$i.$run"
        grep "^link:" "$work/out.$i.$run" >> "$work/cases.$i" || true
    done
done
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; $runs runs of each build"
cat "$work/out.0.$runs"

# One line per case: min / median / max of each build's ratios, and the goal
# (ratios below 10, to the floor, with two decimals).
for i in "${!builds[@]}"; do
    awk -v build="${builds[$i]}" -v slot="$i" '
        {
            text = $0; sub(/^link: /, "", text)
            name = text; sub(/: ratio .*/, "", name)
            ratio = text; sub(/.*: ratio /, "", ratio); sub(/ .*/, "", ratio)
            goal = text; sub(/.*\(/, "", goal); sub(/[:)].*/, "", goal)
            if (!(name in seen)) { seen[name] = 1; order[++n] = name; goals[name] = goal }
            values[name] = values[name] " " ratio
        }
        END {
            for (k = 1; k <= n; ++k) {
                name = order[k]
                m = split(substr(values[name], 2), v, " ")
                for (a = 1; a <= m; ++a) for (c = a + 1; c <= m; ++c) if (v[c] + 0 < v[a] + 0) { t = v[a]; v[a] = v[c]; v[c] = t }
                median = (m % 2) ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
                f = v[m] + 0 < 10 ? "%.2f" : "%.0f"
                printf "%s\t%s\t" f " / " f " / " f "\t%s\n", name, slot, v[1], median, v[m], goals[name]
            }
        }' "$work/cases.$i" > "$work/summary.$i"
done
echo
echo "ratio wire time / processing time (to a plain read() loop: as the line says), min / median / max over $runs runs:"
for i in "${!builds[@]}"; do echo "  build $((i + 1)): ${builds[$i]}"; done
awk -F'\t' -v nb="${#builds[@]}" '
    { if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } fig[$1, $2] = $3; goal[$1] = $4 }
    END {
        for (k = 1; k <= n; ++k) {
            line = "link: " order[k] ":"
            for (b = 0; b < nb; ++b) line = line "  build " (b + 1) " " ((order[k], b) in fig ? fig[order[k], b] : "-")
            print line "  (" goal[order[k]] ")"
        }
    }' $(for i in "${!builds[@]}"; do echo "$work/summary.$i"; done)
