#!/bin/bash
# sim_boards ended by Ctrl+C, kill or a closed terminal removes its link to the
# pseudo-terminal, as at a normal end: a link left behind would lead a program
# still watching it to the next terminal that gets the same number.
set -u
sim=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/home"
failed=0
for signal in INT TERM HUP; do
    link=$dir/tty-$signal
    coproc SIM { HOME=$dir/home exec "$sim" "$link"; }
    pid=$SIM_PID
    # The boards print their line once the link is there.
    if ! IFS= read -r -t 60 line <&"${SIM[0]}" || [[ $line != "Simulated boards on "* ]]; then
        echo "$signal: sim_boards did not start: ${line:-nothing printed}"
        kill -KILL "$pid" 2>/dev/null
        failed=1
        continue
    fi
    if [[ ! -L $link ]]; then
        echo "$signal: no link at $link"
        failed=1
    fi
    kill -"$signal" "$pid"
    wait "$pid"
    status=$?
    if [[ $status -ne 0 ]]; then
        echo "$signal: sim_boards ended with status $status"
        failed=1
    fi
    if [[ -e $link || -L $link ]]; then
        echo "$signal: the link was left behind: $(ls -l "$link")"
        failed=1
    fi
done
exit $failed
