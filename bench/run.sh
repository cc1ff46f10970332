#!/usr/bin/env bash
# The benchmark: Vorn against a plain copy of the same bytes, the cost of
# drawing on a terminal, and the in-memory line pipeline. It prints figures to
# compare from run to run and asserts nothing (see bench/README.md).
#
#   bench/run.sh
#
# VORN_BENCH_BUILD (default build-bench in the source tree) is the build
# directory, VORN_BENCH_DIR (default /tmp/vorn-bench) the scratch space for the
# generated sources and the runs, VORN_BENCH_ROUNDS (default 5) the number of
# timed runs of each command.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
rounds=${VORN_BENCH_ROUNDS:-5}

# ---- Build --------------------------------------------------------------------
# The project's default build type, RelWithDebInfo (-O2 -g), plus bench/; the
# install in README.md builds Release (-O3) instead.
bench_build
micro=$build/bench/vorn_pipeline_bench

echo "Vorn benchmark: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2- | sed 's/^ *//')"
echo "scratch: $work ($(df -T "$work" | awk 'NR == 2 {print $2}')), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "medians of $rounds runs each; Vorn and the copy alternate"
echo

# ---- Sources --------------------------------------------------------------------
# Deterministic: the same bytes on every run and machine.
declare -A source_file=(
    [p1]=$work/program-1.prg [p16]=$work/program-16.prg
    [p64]=$work/program-64.prg [l32]=$work/line-32.prg)
"$gen" program 1 "${source_file[p1]}"
"$gen" program 16 "${source_file[p16]}"
"$gen" program 64 "${source_file[p64]}"
"$gen" line 32 "${source_file[l32]}"

# ---- Helpers ---------------------------------------------------------------------

# A fresh copy of the source as BENCH.PRG in an empty run directory, written
# out to the disk before the clock starts, so no run pays for the copy.
fresh_copy() {
    rm -rf "$work/run"
    mkdir "$work/run"
    cp "$1" "$work/run/BENCH.PRG"
    sync "$work/run/BENCH.PRG"
}

# Appends "SECONDS MAXRSS_KIB EXIT" of one headless run of Vorn to file $2.
time_vorn() {
    fresh_copy "$1"
    (cd "$work/run" && "$timer" -i /dev/null -o "$work/run/screen.log" -r "$2" -- "$vorn" BENCH)
}

# The baseline: the same bytes read, written and flushed.
time_copy() {
    rm -f "$work/copy.out"
    sync "$work"
    "$timer" -r "$2" -- sh -c 'cat "$1" > "$2" && sync "$2"' sh "$1" "$work/copy.out"
}

# One run of Vorn drawing in a detached tmux pane of 80 x 25; the keyboard is
# /dev/null, so the introductory screen does not wait.
# The tmux server (its socket in the scratch directory) ends with the pane.
tmux_socket=$work/tmux.socket
time_vorn_tmux() {
    fresh_copy "$1"
    tmux -S "$tmux_socket" -f /dev/null new-session -d -x 80 -y 25 \
        "cd '$work/run' && LANG=C.UTF-8 LC_ALL=C.UTF-8 '$timer' -i /dev/null -r '$2' -- '$vorn' BENCH; tmux -S '$tmux_socket' wait-for -S vorn-done"
    tmux -S "$tmux_socket" wait-for vorn-done
}


# ---- Vorn against the copy ---------------------------------------------------------

printf '%-22s %10s %10s %10s %7s %9s %10s\n' source bytes vorn_ms copy_ms ratio vorn_MB/s peak_MiB
for key in p1 p16 p64 l32; do
    src=${source_file[$key]}
    : >"$work/vorn.times"
    : >"$work/copy.times"
    for ((i = 0; i < rounds; i++)); do
        time_vorn "$src" "$work/vorn.times" || true
        time_copy "$src" "$work/copy.times"
    done
    bytes=$(stat -c %s "$src")
    v=$(median_seconds "$work/vorn.times")
    c=$(median_seconds "$work/copy.times")
    awk -v name="$(basename "$src")" -v bytes="$bytes" -v v="$v" -v c="$c" -v kib="$(peak_kib "$work/vorn.times")" \
        'BEGIN {printf "%-22s %10d %10.1f %10.1f %7.2f %9.0f %10.1f\n", name, bytes, v * 1000, c * 1000, v / c, bytes / v / 1e6, kib / 1024}'
    [ "$(failed_runs "$work/vorn.times")" = 0 ] || echo "  (some runs of vorn did not exit with 0)"
done
echo

# ---- The cost of drawing ---------------------------------------------------------------

if command -v tmux >/dev/null; then
    : >"$work/headless.times"
    : >"$work/tmux.times"
    for ((i = 0; i < rounds; i++)); do
        time_vorn "${source_file[p16]}" "$work/headless.times" || true
        time_vorn_tmux "${source_file[p16]}" "$work/tmux.times"
    done
    h=$(median_seconds "$work/headless.times")
    t=$(median_seconds "$work/tmux.times")
    awk -v h="$h" -v t="$t" \
        'BEGIN {printf "program-16.prg in a tmux pane of 80 x 25: %.1f ms, headless %.1f ms, ratio %.2f\n", t * 1000, h * 1000, t / h}'
    [ "$(failed_runs "$work/tmux.times")" = 0 ] || echo "  (some runs in tmux did not exit with 0)"
else
    echo "tmux not found: no drawing figures"
fi
echo

# ---- The in-memory line pipeline ----------------------------------------------------------

# Medians of five repetitions; bytes_per_second is the figure to compare.
"$micro" --benchmark_min_time=1 --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    2>&1 | grep -E '^(Benchmark|-+$|[a-z_]+_(median|cv) )'

rm -rf "$work/run" "$work/copy.out" "$tmux_socket"
