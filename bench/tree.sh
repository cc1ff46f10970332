#!/usr/bin/env bash
# The benchmark of a whole tree: `vorn --check DIR` against reading the same
# files with find and cat, and against one `vorn --check FILE` per file; and
# the peak resident memory of `vorn --check DIR` at two sizes of the tree. It
# prints figures and asserts nothing (see bench/README.md).
#
#   bench/tree.sh [VORN]
#
# VORN is the program to time (default: the vorn of the benchmark build, which
# the script builds). VORN_BENCH_BUILD (default build-bench in the source
# tree) is the build directory, VORN_BENCH_DIR (default /tmp/vorn-bench) the
# scratch space (it needs room for about 350 MB), VORN_TREE_SIZES (default
# "3200 12800") the numbers of programs of the trees, VORN_TREE_ROUNDS
# (default 7) the timed runs of the find and of the check, VORN_TREE_SAMPLE
# (default 10) the share of the files the loop of single runs is timed on
# (every 10th file), VORN_TREE_LOOP_ROUNDS (default 3) its timed rounds, and
# VORN_TREE_FOLDERS (default "10000 100000") the numbers of small programs in
# one folder whose check's peak memory is measured too.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
sizes=${VORN_TREE_SIZES:-3200 12800}
rounds=${VORN_TREE_ROUNDS:-7}
every=${VORN_TREE_SAMPLE:-10}
loop_rounds=${VORN_TREE_LOOP_ROUNDS:-3}
folders=${VORN_TREE_FOLDERS:-10000 100000}

bench_build "${1:-}"
echo "Vorn on a tree: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2- | sed 's/^ *//')"
echo "program: $vorn"
echo "scratch: $work ($(df -T "$work" | awk 'NR == 2 {print $2}')), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "medians of $rounds runs of the find and of the check, alternating, on a warm page cache;"
echo "the loop of single runs timed $loop_rounds times on every ${every}th file and scaled to all"
echo


# ---- One tree ------------------------------------------------------------------------
# measure FILES: generates the tree and prints its line of the table.
measure() {
    local files=$1 tree=$work/tree-$1
    rm -rf "$tree"
    "$gen" tree "$files" "$tree" >/dev/null
    find "$tree" -type f -iname '*.prg' -print0 | sort -z >"$work/tree.all"
    local count bytes sampled
    count=$(tr -cd '\0' <"$work/tree.all" | wc -c)
    bytes=$(xargs -0 stat -c %s <"$work/tree.all" | awk '{s += $1} END {print s}')
    tr '\0' '\n' <"$work/tree.all" | awk -v every="$every" '(NR - 1) % every == 0' | tr '\n' '\0' >"$work/tree.sample"
    sampled=$(tr -cd '\0' <"$work/tree.sample" | wc -c)

    # Every file read once before the clock starts, and the check's summary:
    # it must have seen every file.
    find "$tree" -type f -iname '*.prg' -exec cat {} + >/dev/null
    "$vorn" --check "$tree" 2>"$work/tree.err" >/dev/null || true
    summary=$(tail -1 "$work/tree.err")

    : >"$work/cat.times"
    : >"$work/check.times"
    for ((i = 0; i < rounds; i++)); do
        "$timer" -r "$work/cat.times" -- \
            sh -c 'find "$1" -type f -iname "*.prg" -exec cat {} + >/dev/null' sh "$tree"
        "$timer" -r "$work/check.times" -- \
            sh -c 'exec "$1" --check "$2" >/dev/null 2>&1' sh "$vorn" "$tree" || true
    done
    : >"$work/loop.times"
    for ((i = 0; i < loop_rounds; i++)); do
        "$timer" -r "$work/loop.times" -- \
            sh -c 'xargs -0 -n 1 "$1" --check <"$2" >/dev/null 2>&1; true' sh "$vorn" "$work/tree.sample"
    done
    local gnu_kib=-
    if [ -x /usr/bin/time ]; then
        gnu_kib=$({ /usr/bin/time -f %M "$vorn" --check "$tree" 2>&1 >/dev/null || true; } | tail -1)
    fi

    local cat_s check_s loop_s
    cat_s=$(median_seconds "$work/cat.times")
    check_s=$(median_seconds "$work/check.times")
    loop_s=$(median_seconds "$work/loop.times")
    awk -v files="$count" -v bytes="$bytes" -v c="$cat_s" -v v="$check_s" -v l="$loop_s" \
        -v sampled="$sampled" -v kib="$(peak_kib "$work/check.times")" -v gnu="$gnu_kib" \
        'BEGIN {
            loop = l * files / sampled
            printf "%7d %8.1f %9.1f %9.1f %6.2f %9.2f %7.1f %9.2f %9s\n", files, bytes / 1e6,
                c * 1000, v * 1000, v / c, loop, loop / v, kib / 1024,
                gnu == "-" ? "-" : sprintf("%.2f", gnu / 1024)
        }'
    echo "$count files: vorn --check says \"$summary\"; the loop was timed on $sampled files" >>"$work/tree.notes"
    rm -rf "$tree"
}

printf '%7s %8s %9s %9s %6s %9s %7s %9s %9s\n' files MB find_ms check_ms ratio loop_s x peak_MiB time_MiB
: >"$work/tree.notes"
for files in $sizes; do
    measure "$files"
done
cat "$work/tree.notes"
echo "ratio: vorn --check DIR / find + cat (target: at most 2); x: the loop of single runs /"
echo "vorn --check DIR (target: at least 10); peak_MiB: the largest resident set of the check"
echo "from wait4, time_MiB that of GNU time -f %M (target: at most 8 MiB at every size)"
echo

# ---- One folder of many files ----------------------------------------------------------
# The walk holds the entries of one folder at a time: a folder of very many
# files is where the check's memory can grow.
printf '%7s %9s %9s\n' files peak_MiB check_ms
for files in $folders; do
    rm -rf "$work/folder-$files"
    "$gen" folder "$files" "$work/folder-$files" >/dev/null
    : >"$work/check.times"
    "$timer" -r "$work/check.times" -- \
        sh -c 'exec "$1" --check "$2" >/dev/null 2>&1' sh "$vorn" "$work/folder-$files" || true
    awk -v files="$files" -v kib="$(peak_kib "$work/check.times")" -v s="$(median_seconds "$work/check.times")" \
        'BEGIN {printf "%7d %9.2f %9.1f   (one folder)\n", files, kib / 1024, s * 1000}'
    rm -rf "$work/folder-$files"
done
echo "the peak resident set of vorn --check on one folder of many small programs (the same"
echo "target: at most 8 MiB)"
rm -f "$work/tree.all" "$work/tree.sample" "$work/tree.err" "$work/tree.notes" \
    "$work/cat.times" "$work/check.times" "$work/loop.times"
