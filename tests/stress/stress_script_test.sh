#!/bin/sh
# scripts/stress.sh cannot pass by mistake: against a tiny suite it lists each
# test that did not pass, whatever the way, and a run whose results file got
# lost, and each listed test a run left out; a suite that passes still
# passes, and a run count below one is refused.
set -u
here=$(cd "$(dirname "$0")" && pwd)
stress="$here/../../scripts/stress.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
real_ctest=$(command -v ctest)

# A ctest that loses the results file of every second run.
mkdir "$work/bin"
cat >"$work/bin/ctest" <<WRAP
#!/bin/sh
case "\$*" in
*-2.xml*) for a; do shift; case "\$a" in *-2.xml) set -- "\$@" /dev/null/lost.xml ;; *) set -- "\$@" "\$a" ;; esac; done ;;
esac
exec "$real_ctest" "\$@"
WRAP
chmod +x "$work/bin/ctest"

status=0
check() { # what, pattern, text
    if ! printf '%s\n' "$3" | grep -q -- "$2"; then
        echo "not listed: $1"
        status=1
    fi
}

cmake -S "$here/fake" -B "$work/all" >/dev/null || exit 1
out=$(PATH="$work/bin:$PATH" bash "$stress" -n 2 -c a "$work/all" 2>&1)
code=$?
echo "$out"
[ "$code" = 1 ] || { echo "stress.sh ended with $code, not 1"; status=1; }
check "the lost results file" "| (the run wrote no results) | a: -j1, idle | 1 |" "$out"
check "a failed test" "| fails | a: -j1, idle | 1 |" "$out"
check "a missing test program" "| program_missing | a: -j1, idle | 1 | (Not Run" "$out"
check "a disabled test" "| disabled | a: -j1, idle | 1 | (Disabled" "$out"
check "a test skipped by its return code" "| skipped_by_code | a: -j1, idle | 1 | (Skipped" "$out"
check "a test skipped by its output" "| skipped_by_output | a: -j1, idle | 1 | (Skipped" "$out"
check "a test that timed out" "| times_out | a: -j1, idle | 1 | (Timeout" "$out"
if printf '%s\n' "$out" | grep -q "| passes |"; then
    echo "listed although it passed: passes"
    status=1
fi

cmake -S "$here/fake" -B "$work/passing" -DPASSING_ONLY=ON >/dev/null || exit 1
out=$(bash "$stress" -n 1 -c a "$work/passing" 2>&1)
code=$?
echo "$out"
[ "$code" = 0 ] || { echo "a passing suite: stress.sh ended with $code"; status=1; }
check "the passing suite's verdict" "No test failed" "$out"

out=$(bash "$stress" -n 1 -c a -R no_test_has_this_name "$work/passing" 2>&1)
code=$?
echo "$out"
[ "$code" = 1 ] || { echo "no test ran: stress.sh ended with $code, not 1"; status=1; }
check "a run that ran no test" "| (the run ran no test) |" "$out"

# A run count that runs nothing is refused.
for n in 0 -1 x; do
    out=$(bash "$stress" -n "$n" -c a "$work/passing" 2>&1)
    code=$?
    [ "$code" = 2 ] || { echo "-n $n: stress.sh ended with $code, not 2"; status=1; }
    check "-n $n refused" "at least 1" "$out"
done

# A run whose results leave out a listed test: that test has not passed.
mkdir "$work/bin-partial"
cat >"$work/bin-partial/ctest" <<WRAP
#!/bin/sh
case "\$*" in
*--output-junit*) exec "$real_ctest" "\$@" -E '^fails\$' ;;
esac
exec "$real_ctest" "\$@"
WRAP
chmod +x "$work/bin-partial/ctest"
out=$(PATH="$work/bin-partial:$PATH" bash "$stress" -n 1 -c a "$work/all" 2>&1)
code=$?
echo "$out"
[ "$code" = 1 ] || { echo "a partial run: stress.sh ended with $code, not 1"; status=1; }
check "a test left out of a run" "| fails | a: -j1, idle | 1 | (missing from run 1's results)" "$out"
exit $status
