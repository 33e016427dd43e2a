#!/bin/sh
# Runs a program on an X server of its own, as xvfb-run does, but the server
# picks a free display itself (-displayfd): X tests started at the same moment
# never take the same display, as `xvfb-run -a` may.
#
#   on_xvfb.sh WIDTHxHEIGHTxDEPTH program [arguments...]
set -u
screen=$1
shift

dir=$(mktemp -d) || exit 1
server=""
finish() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap finish EXIT
trap 'exit 143' TERM INT HUP

# One cookie, loaded by the server whatever display it takes, and written
# for that display into the client's file once it is known.
cookie=$(mcookie) || exit 1
xauth -q -f "$dir/server" add :0 . "$cookie" || exit 1
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -auth "$dir/server" 3>"$dir/display" 2>"$dir/log" &
server=$!

# The server writes its display number once it takes clients.
while [ ! -s "$dir/display" ]; do
  if ! kill -0 "$server" 2>/dev/null; then
    echo "on_xvfb.sh: the X server did not start:" >&2
    cat "$dir/log" >&2
    exit 1
  fi
  sleep 0.05
done
display=":$(cat "$dir/display")"
xauth -q -f "$dir/client" add "$display" . "$cookie" || exit 1

DISPLAY=$display XAUTHORITY=$dir/client "$@"
status=$?
exit $status
