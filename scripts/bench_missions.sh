#!/bin/sh
# Peak memory of reading a mission file of a million points, beside reading
# one of 201 points (what a mission holds) and a process that reads nothing;
# then of the files no reader may hold whole (a mission file of one 2 GB line,
# one whose points follow a million other sections, a firmware file of 100 MB
# of blank lines), each beside a small file of its kind. The large files are
# made in a temporary folder (the 2 GB one sparse) and removed after.
# Each read runs in a process of its own. Prints each peak and the ratios
# (goal: a ratio to the small file near 1).
# Usage: scripts/bench_missions.sh BUILD_DIR [points ...]   (build with -DBUILD_BENCHMARKS=ON)
set -eu
build=${1:?build directory}
shift
"$build/bin/mission_file_bench" "$@"

# INI files of every kind (missions, parameters, mixers, the programmer's
# settings, any other): peak memory and time beside the file's size, for a
# small file of the kind (the floor), the largest file the kind allows read
# whole (of empty sections, and of 60 KiB lines), 10 million sections and
# 1 GiB of 60 KiB lines (both over every limit: refused unread).
"$build/bin/ini_file_bench"

# Map pictures against their budget: peak memory and time of loading a
# baseline and a progressive JPEG whose count (the picture and what its
# decoder keeps) fits the budget, and a progressive one of 11000 x 11000
# pixels that it does not, beside each file's size and a process that loads
# nothing (needs cjpeg, libjpeg-turbo-progs). Ratios: the peak above that
# floor to the budget, and to what the load holds: the picture's count and
# the file's bytes (goal near 1).
"$build/bin/picture_budget_bench"
