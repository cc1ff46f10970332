#!/usr/bin/env bash
# Instructions per source line of read_line plus format_line (each with all it
# calls), counted by callgrind over program-16.prg: in a real headless run of
# vorn, and in one pass of the micro-benchmark's pipeline (see README.md).
#
#   bench/instructions.sh [BUILD]
#
# BUILD is a build directory configured with -DVORN_BENCH=ON (default: the
# one bench/run.sh uses, built here when it is not yet); VORN_BENCH_DIR the
# scratch space (default /tmp/vorn-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-${VORN_BENCH_BUILD:-$root/build-bench}}
work=${VORN_BENCH_DIR:-/tmp/vorn-bench}
command -v valgrind >/dev/null || { echo "bench/instructions.sh: needs valgrind" >&2; exit 1; }
if [ -z "${1:-}" ]; then
    cmake -S . -B "$build" -DVORN_BENCH=ON -DVORN_TESTS=OFF >/dev/null
    cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
fi
build=$(cd "$build" && pwd)
mkdir -p "$work/count"
work=$(cd "$work" && pwd)
source_file=$work/program-16.prg
[ -f "$source_file" ] || "$build/bench/vorn_gen_prg" program 16 "$source_file"
# Lines as read_line counts them: each LF ends one, and the end-of-input
# character stands on one more.
lines=$(( $(tr -dc '\n' <"$source_file" | wc -c) + 1 ))

# per_line OUT: the inclusive counts of read_line and format_line in the
# callgrind file OUT, summed and divided by the lines. Annotated from /, so
# that every function keeps its whole path and its one inclusive entry.
per_line() {
    (cd / && callgrind_annotate --auto=no --inclusive=yes "$1" 2>/dev/null) |
        awk -v lines="$lines" '/:(read_line|format_line)\(\) \[/ {gsub(",", "", $1); sum += $1}
            END {printf "%.1f\n", sum / lines}'
}

rm -f "$work/count/"*
cp "$source_file" "$work/count/BENCH.PRG"
(cd "$work/count" && valgrind --tool=callgrind --callgrind-out-file="$work/count/run.out" \
    "$build/vorn" BENCH </dev/null >/dev/null 2>&1)
echo "a run of vorn on program-16.prg ($lines lines): $(per_line "$work/count/run.out") instructions a line"

valgrind --tool=callgrind --callgrind-out-file="$work/count/micro.out" \
    "$build/bench/vorn_pipeline_bench" --benchmark_filter='^pipeline$' \
    --benchmark_min_time=0.000001 >/dev/null 2>&1
echo "one pass of vorn_pipeline_bench's pipeline: $(per_line "$work/count/micro.out") instructions a line"
rm -rf "$work/count"
