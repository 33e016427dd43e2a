# Sourced by the benchmarks that run the whole program: lays out the
# temporary folder ($tmp) and copies the program of this build ($build) and,
# when given, of another build ($other) into it, each beside its libraries,
# and this build's helpers (the probe, the simulated boards, the floor...)
# into $tools. Everything runs from these copies: a file of the build folder
# copied over in place while a benchmark runs (cp truncates and rewrites it)
# takes back the pages a running program mapped from it, relocated ones too,
# and the program crashes.
tools="$tmp/tools"
mkdir -p "$tmp/prog" "$tmp/other" "$tools" "$tmp/home" "$tmp/config/Cubelogic_Downloader" "$tmp/data" "$tmp/runtime"
chmod 700 "$tmp/runtime"
copy_program() {   # <build> <folder>
  cp "$1/bin/Cubelogic_Downloader" "$2/"
  cp "$1"/bin/lib*.so "$2/" 2>/dev/null || true
  [ -e "$2/libSkyvane.so" ] || : > "$2/libSkyvane.so"   # no warning box
}
copy_program "$build" "$tmp/prog"
for t in bench_probe.so sim_boards floor_window paint_watch port_index; do
  [ ! -e "$build/bin/$t" ] || cp "$build/bin/$t" "$tools/"
done
[ -z "$other" ] || copy_program "$other" "$tmp/other"
