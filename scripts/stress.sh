#!/usr/bin/env bash
# Runs the whole suite again and again under the conditions a test meets on
# other machines, and prints every test that failed in any of them.
#
# Run it before a change to a test, or to code that waits (Delay, WaitUntil,
# modal shows, the poll, the port), is called done: a test that passes only
# because the machine is busy, or only because it is quiet, fails here.
# It is not part of CI (a run takes far longer than CI's budget).
#
#   bash scripts/stress.sh [-n N] [-c CONDITIONS] [-R REGEX] [BUILD_DIR]
#
#   -n N           runs per condition (default 3)
#   -c CONDITIONS  which conditions, e.g. "a,c" (default a,b,c):
#                    a  one test at a time (ctest -j1) on an otherwise idle machine
#                    b  CI's parallelism, eight tests per core
#                    c  CI's parallelism with a busy loop on every core
#   -R REGEX       only the tests whose names match (as ctest -R)
#   BUILD_DIR      a folder built by scripts/test.sh (default build)
#
# Every run orders the tests anew (--schedule-random). The table lists, for
# each test that failed, the condition, how many of its runs failed and the
# first line of its output that reports the failure. A test that did not run
# (skipped, disabled, its program missing, timed out) counts as failed, and
# so does a run that left no readable results or ran no test, and every test
# that `ctest -N` lists but a run's results leave out. The exit status is 1
# when anything failed, 2 when the arguments are wrong.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=3
conditions="a,b,c"
regex=""
while getopts "n:c:R:" opt; do
  case "$opt" in
    n) runs="$OPTARG" ;;
    c) conditions="$OPTARG" ;;
    R) regex="$OPTARG" ;;
    *) sed -n '2,25p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
# A count below one would run nothing and pass.
if ! [[ "$runs" =~ ^[0-9]+$ ]] || [ "$runs" -lt 1 ]; then
  echo "stress.sh: -n takes a whole number of runs, at least 1 (not '$runs')" >&2
  exit 2
fi
build="${1:-build}"
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "stress.sh: $build holds no test build; run scripts/test.sh first" >&2
  exit 2
fi
build="$(cd "$build" && pwd)"
cores="$(nproc)"
results="$(mktemp -d)"
busy_pids=()
stop_busy() {
  if [ "${#busy_pids[@]}" -gt 0 ]; then
    kill "${busy_pids[@]}" 2>/dev/null || true
    wait "${busy_pids[@]}" 2>/dev/null || true
  fi
  busy_pids=()
}
trap 'stop_busy; rm -rf "$results"' EXIT
trap 'exit 130' INT TERM

# The suite as ctest lists it: every one of these must run in every run.
list_args=(--show-only=json-v1)
[ -n "$regex" ] && list_args+=(-R "$regex")
if ! (cd "$build" && ctest "${list_args[@]}") >"$results/listed.json" 2>"$results/listed.err"; then
  echo "stress.sh: ctest could not list the tests of $build: $(head -1 "$results/listed.err")" >&2
  exit 2
fi

run_suite() { # condition, run number, ctest jobs
  local junit="$results/$1-$2.xml"
  local args=(--schedule-random --timeout 300 -j "$3" --output-junit "$junit")
  [ -n "$regex" ] && args+=(-R "$regex")
  local start=$SECONDS
  (cd "$build" && QT_QPA_PLATFORM=offscreen ctest "${args[@]}" >"$results/$1-$2.log" 2>&1) || true
  echo "condition $1, run $2: $(grep -E 'tests passed|tests failed' "$results/$1-$2.log" | tail -1) ($((SECONDS - start)) s)"
}

IFS=',' read -r -a wanted <<<"$conditions"
for c in "${wanted[@]}"; do
  case "$c" in
    a) jobs=1 ;;
    b|c) jobs=$((cores * 8)) ;;
    *) echo "stress.sh: unknown condition $c" >&2; exit 2 ;;
  esac
  if [ "$c" = c ]; then
    for _ in $(seq "$cores"); do
      (while :; do :; done) &
      busy_pids+=($!)
    done
  fi
  for r in $(seq "$runs"); do
    run_suite "$c" "$r" "$jobs"
  done
  stop_busy
done

python3 - "$results" "$runs" "${wanted[@]}" <<'EOF'
import os, re, sys
import xml.etree.ElementTree as ET

import json
folder, runs, wanted = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
listed = [t["name"] for t in json.load(open(os.path.join(folder, "listed.json"))).get("tests", [])]
names = {"a": "a: -j1, idle", "b": "b: 8 per core", "c": "c: 8 per core, busy"}
failures = {}  # (test, condition) -> [count, first line]

def fail(test, condition, line):
    entry = failures.setdefault((test, condition), [0, line[:160]])
    entry[0] += 1

def first_line(text, pattern):
    lines = [l.strip() for l in text.splitlines() if l.strip()]
    return next((l for l in lines if re.search(pattern, l)), lines[0] if lines else "")

for condition in wanted:
    for run in range(1, runs + 1):
        base = os.path.join(folder, f"{condition}-{run}")
        log = open(base + ".log", errors="replace").read() if os.path.exists(base + ".log") else ""
        # ctest's word for each test that did not pass: "Timeout", "Not Run", "Skipped", ...
        verdicts = dict(re.findall(r"^\s*\d+ - (\S+) \(([^)]*)\)\s*$", log, re.M))
        if not os.path.exists(base + ".xml"):
            fail("(the run wrote no results)", condition,
                 f"run {run}: " + (first_line(log, r"[Ee]rror|No tests") or "no output"))
            continue
        try:
            root = ET.parse(base + ".xml").getroot()
        except ET.ParseError as e:
            fail("(the run's results could not be read)", condition, f"run {run}: {e}")
            continue
        cases = list(root.iter("testcase"))
        # A test the suite lists but the run left out has not passed.
        seen = {case.get("name") for case in cases}
        for name in listed:
            if name not in seen:
                fail(name, condition, f"(missing from run {run}'s results)")
        if not cases:
            fail("(the run ran no test)", condition, f"run {run}: " + (first_line(log, r"No tests") or "no output"))
        # Only a test that ran and passed counts as passed.
        for case in cases:
            status = case.get("status")
            if status == "run":
                continue
            name = case.get("name")
            why = verdicts.get(name) or status or "no status"
            skipped = case.find("skipped")
            if skipped is not None and skipped.get("message"):
                why += ": " + skipped.get("message")
            line = first_line("".join(case.itertext()),
                              r"Failure|error:|Timeout|Exception|Segmentation|Abort|deadline|SKIPPED|Unable")
            fail(name, condition, f"({why}) {line}".strip())

if not failures:
    print(f"\nNo test failed ({runs} runs per condition).")
    sys.exit(0)
print(f"\n| test | condition | failed (of {runs}) | first failing line |")
print("|---|---|---|---|")
for (test, condition), (count, line) in sorted(failures.items()):
    print(f"| {test} | {names.get(condition, condition)} | {count} | {line.replace('|', '/')} |")
sys.exit(1)
EOF
