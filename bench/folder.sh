#!/usr/bin/env bash
# What the folder costs: a run on a small source in a folder that holds 2,500
# other PRG files, against the same run in a folder that holds only the
# source. It prints the medians and their ratio, and asserts nothing (see
# bench/README.md).
#
#   bench/folder.sh [VORN]
#
# VORN is the program to time (default: the vorn of the benchmark build, which
# the script builds). VORN_BENCH_BUILD (default build-bench in the source
# tree) is the build directory, VORN_BENCH_DIR (default /tmp/vorn-bench) the
# scratch space, VORN_FOLDER_ROUNDS (default 41) the number of timed runs in
# each folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
rounds=${VORN_FOLDER_ROUNDS:-41}
files=2500

bench_build "${1:-}"
echo "Vorn in a folder of $files files: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "program: $vorn"
echo "scratch: $work ($(df -T "$work" | awk 'NR == 2 {print $2}')); medians of $rounds runs each, the folders alternate"
echo

# The source: the first lines of a generated program, about 2.5 KB, cut at a
# line end. The folder's other files are copies of it under names of their own.
"$gen" program 1 "$work/folder-program.prg"
head -c 2500 "$work/folder-program.prg" | sed '$d' >"$work/folder-source.prg"
rm "$work/folder-program.prg"
echo "source: $(stat -c %s "$work/folder-source.prg") bytes"

rm -rf "$work/empty" "$work/full"
mkdir "$work/empty" "$work/full"
for ((i = 1; i <= files; i++)); do
    cp "$work/folder-source.prg" "$(printf '%s/full/PROG%04d.PRG' "$work" "$i")"
done

# time_in DIR NAME ARGUMENT REPORT: one headless run on a fresh copy of the
# source named NAME in DIR (the files of the run before removed), its line
# appended to REPORT.
time_in() {
    rm -f "$1/file.in" "$1/file.out" "$1/$2"
    cp "$work/folder-source.prg" "$1/$2"
    sync "$1/$2"
    (cd "$1" && "$timer" -i /dev/null -o "$work/folder-screen.log" -r "$4" -- "$vorn" "$3")
}

median_ms() { median_seconds "$1" | awk '{printf "%.2f", $1 * 1000}'; }

# The source as named on disk and the argument given: the exact spelling; a
# DOS name in capitals given as TEST (found as the spelling in capitals); and
# a name in small letters given in capitals, which only a reading of the
# directory finds.
printf '%-12s %-12s %12s %12s %7s\n' file argument empty_ms full_ms ratio
for pair in BENCH.PRG:BENCH.PRG BENCH.PRG:BENCH bench.prg:BENCH; do
    name=${pair%%:*}
    argument=${pair#*:}
    : >"$work/empty.times"
    : >"$work/full.times"
    for ((i = 0; i < rounds; i++)); do
        time_in "$work/empty" "$name" "$argument" "$work/empty.times"
        time_in "$work/full" "$name" "$argument" "$work/full.times"
    done
    rm -f "$work/empty/$name" "$work/full/$name"
    e=$(median_ms "$work/empty.times")
    f=$(median_ms "$work/full.times")
    awk -v n="$name" -v a="$argument" -v e="$e" -v f="$f" \
        'BEGIN {printf "%-12s %-12s %12.2f %12.2f %7.2f\n", n, a, e, f, f / e}'
    [ "$(($(failed_runs "$work/empty.times") + $(failed_runs "$work/full.times")))" = 0 ] ||
        echo "  (some runs did not exit with 0)"
done

rm -rf "$work/empty" "$work/full" "$work/folder-source.prg" "$work/folder-screen.log" \
    "$work/empty.times" "$work/full.times"
