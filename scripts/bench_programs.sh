# Sourced by the benchmarks that run the whole program: lays out the
# temporary folder ($tmp) and copies the program of this build ($build) and,
# when given, of another build ($other) into it, each beside its libraries.
mkdir -p "$tmp/prog" "$tmp/other" "$tmp/home" "$tmp/config/Cubelogic_Downloader" "$tmp/data" "$tmp/runtime"
chmod 700 "$tmp/runtime"
copy_program() {   # <build> <folder>
  cp "$1/bin/Cubelogic_Downloader" "$2/"
  cp "$1"/bin/lib*.so "$2/" 2>/dev/null || true
  [ -e "$2/libSkyvane.so" ] || : > "$2/libSkyvane.so"   # no warning box
}
copy_program "$build" "$tmp/prog"
[ -z "$other" ] || copy_program "$other" "$tmp/other"
