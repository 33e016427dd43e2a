#!/usr/bin/env bash
# The build a newcomer waits for: everything the test command builds, from a
# fresh build folder with the compiler cache off. The main build is
# configured by scripts/configure_tests.sh, as scripts/test.sh configures it;
# the fuzz build is scripts/fuzz.sh's, built only. Prints for each the wall
# time, the CPU time of every process the build ran (user + system; on a
# busy machine the one figure that load does not inflate much), the sum of
# the compile jobs' times and of the link steps' times (from Ninja's log;
# a test program's link step includes listing its cases), and the ten
# heaviest units.
#
#   bash scripts/bench_build.sh [folder]   (default build-bench; emptied first)
#
#   BENCH_JOBS    compile jobs (default: Ninja's own)
#   BENCH_FUZZ=0  leave out the fuzz build
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${1:-build-bench}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
jobs=()
[ -n "${BENCH_JOBS:-}" ] && jobs=(-j "$BENCH_JOBS")
export CCACHE_DISABLE=1
command -v /usr/bin/time >/dev/null || { echo "bench_build.sh: needs /usr/bin/time (package time)" >&2; exit 1; }

# summary <ninja folder> <name> <time file>
summary() {
  local dir="$1" name="$2" times="$3"
  read -r wall user sys <"$times"
  python3 - "$dir/.ninja_log" "$name" "$wall" "$user" "$sys" <<'PY'
import sys
log, name, wall, user, sys_ = sys.argv[1], sys.argv[2], *map(float, sys.argv[3:])
steps = {}
for line in open(log):
    if line.startswith('#'):
        continue
    start, end, _, out, cmd = line.rstrip('\n').split('\t')
    # One step may write several outputs; it is counted once.
    steps.setdefault((start, end, cmd), []).append(out)
units, links = [], []
for (start, end, _), outs in steps.items():
    took = (int(end) - int(start)) / 1000
    if any(o.endswith('.o') or o.endswith('.gch') for o in outs):
        units.append((took, outs[0]))
    elif any(o.startswith(('bin/', 'lib/', 'testlibs/')) or '.so' in o for o in outs):
        links.append(took)
units.sort(reverse=True)
print(f'{name}: wall {wall:.0f} s, CPU {user + sys_:.0f} s (user {user:.0f} s, system {sys_:.0f} s)')
print(f'  compile jobs {sum(t for t, _ in units):.0f} s in {len(units)} units; '
      f'link steps {sum(links):.0f} s in {len(links)}')
print('  ten heaviest units:')
for took, out in units[:10]:
    print(f'    {took:6.1f} s  {out}')
PY
}

rm -rf "$build" "$build-fuzz"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
bash scripts/configure_tests.sh "$build" >/dev/null
/usr/bin/time -f '%e %U %S' -o "$build/time.txt" cmake --build "$build" "${jobs[@]}" >"$build/build.log"
if [ "${BENCH_FUZZ:-1}" != 0 ]; then
  FUZZ_BUILD_DIR="$build-fuzz" FUZZ_BUILD_ONLY=1 /usr/bin/time -f '%e %U %S' -o "$build/fuzz-time.txt" \
    bash scripts/fuzz.sh >"$build/fuzz-build.log"
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
summary "$build" "main build" "$build/time.txt"
if [ "${BENCH_FUZZ:-1}" != 0 ]; then
  summary "$build-fuzz" "fuzz build" "$build/fuzz-time.txt"
  python3 -c 'import sys; a = [sum(map(float, open(f).read().split()[1:])) for f in sys.argv[1:]]
print(f"both builds: CPU {sum(a):.0f} s")' "$build/time.txt" "$build/fuzz-time.txt"
fi
