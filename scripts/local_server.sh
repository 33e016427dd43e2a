# Sourced by the benchmarks that fetch from a server of the tests' own:
#   start_local_server SCRIPT ARGS...
# runs `python3 SCRIPT ARGS...` in the background (its first line out is its
# port) and sets $server (its process) and $port. Needs $work, a scratch
# folder the caller removes, and a trap that kills "$server".
start_local_server() {
  python3 "$@" > "$work/port" &
  server=$!
  for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
  port=$(head -n1 "$work/port")
  [ -n "$port" ] || { echo "the server $1 gave no port" >&2; exit 1; }
}
