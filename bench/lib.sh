# What the benchmark scripts share; each sources it from the source tree's
# root, after reading its own settings.

root=$(pwd)
build=${VORN_BENCH_BUILD:-$root/build-bench}
work=${VORN_BENCH_DIR:-/tmp/vorn-bench}

# bench_build [VORN]: the benchmark build (the project's default build type,
# RelWithDebInfo, plus bench/), and the programs it times with: $vorn (VORN,
# or the build's own), $gen, the source generator, and $timer, which runs a
# command and reports its wall time and peak memory. Then the scratch space.
bench_build() {
    cmake -S . -B "$build" -DVORN_BENCH=ON -DVORN_TESTS=OFF >/dev/null
    cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
    vorn=$(realpath "${1:-$build/vorn}")
    gen=$build/bench/vorn_gen_prg
    timer=$build/bench/vorn_time_run
    mkdir -p "$work"
    work=$(cd "$work" && pwd)
}

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
# The median wall time, in seconds, of the runs $timer recorded in file $1.
median_seconds() { cut -d' ' -f1 "$1" | median; }
# How many of those runs did not exit with 0.
failed_runs() { awk '$3 != 0' "$1" | wc -l; }
# The highest peak resident memory, in KiB, of those runs.
peak_kib() { cut -d' ' -f2 "$1" | sort -n | tail -1; }
