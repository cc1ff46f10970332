#!/usr/bin/env bash
# Builds the fuzz target with clang, replays the seed corpus, then fuzzes the
# line pipeline for a bounded time.
#
#   fuzz/run.sh [SECONDS [JOBS]]
#
# SECONDS (default 60) bounds the fuzzing; 0 only replays the corpus. JOBS
# (default 1) fuzzing processes share one work corpus. A long local run, four
# processes for half an hour:
#   fuzz/run.sh 1800 4
# The build (VORN_FUZZ_BUILD_DIR, default build-fuzz) keeps the work corpus
# in fuzz-work/corpus/, which grows from run to run, and the inputs of the
# last run that failed in fuzz-work/findings/; each replays with
#   build-fuzz/fuzz/vorn_fuzz FILE
# and belongs in fuzz/corpus/ once its fault is fixed. Exits non-zero on a
# finding.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-1}
build=${VORN_FUZZ_BUILD_DIR:-build-fuzz}

command -v clang++ >/dev/null || { echo "fuzz/run.sh: clang++ is needed" >&2; exit 2; }
CC=clang CXX=clang++ cmake -S . -B "$build" -DVORN_FUZZ=ON -DVORN_TESTS=OFF -DVORN_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target vorn_fuzz
target=$build/fuzz/vorn_fuzz

work=$(realpath "$build")/fuzz-work
mkdir -p "$work/corpus" "$work/findings"

echo "== replaying the seed corpus (fuzz/corpus)"
if ! "$target" -timeout=10 fuzz/corpus/* >"$work/replay.log" 2>&1; then
    cat "$work/replay.log" >&2
    echo "fuzz/run.sh: a seed input fails" >&2
    exit 1
fi
echo "$(grep -c '^Executed ' "$work/replay.log") seed inputs pass"
[ "$seconds" -gt 0 ] || exit 0

# Each run reports its own findings.
rm -f "$work/findings/"*
echo "== fuzzing for ${seconds}s with $jobs job(s); work corpus $work/corpus"
fork=()
[ "$jobs" -gt 1 ] && fork=(-fork="$jobs")
start=$(date +%s)
status=0
"$target" "${fork[@]}" -max_total_time="$seconds" -timeout=10 -max_len=8192 \
    -dict=fuzz/prg.dict -artifact_prefix="$work/findings/" -print_final_stats=1 \
    "$work/corpus" fuzz/corpus >"$work/last.log" 2>&1 || status=$?
# The last progress lines and the final statistics (the full log stays).
grep -E '^#[0-9]+|^stat::|^Done|^INFO: (fuzzed|exiting)|^==[0-9]+==|^SUMMARY|vorn_fuzz:' "$work/last.log" | tail -n 12 || true
echo "== fuzzed $(( $(date +%s) - start ))s, exit status $status, findings: $(ls "$work/findings" | wc -l)"
if [ "$status" -ne 0 ] || [ -n "$(ls "$work/findings")" ]; then
    grep -E -A25 'vorn_fuzz:|ERROR: (AddressSanitizer|libFuzzer|UndefinedBehaviorSanitizer)|runtime error:' \
        "$work/last.log" | head -n 60 >&2 || true
    echo "fuzz/run.sh: a finding; see $work/last.log and $work/findings/" >&2
    exit 1
fi
