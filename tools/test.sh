#!/usr/bin/env bash
# Builds Vorn with warnings as errors and runs every test, unit and
# end-to-end, twice: in the normal build and in the sanitizer build
# (AddressSanitizer + UndefinedBehaviorSanitizer, -DVORN_SANITIZE=ON), where
# any sanitizer report fails the test that caused it. Then, when clang is at
# hand, the fuzz target replays its seed corpus and fuzzes the line pipeline
# for a bounded time (fuzz/run.sh).
#
# Every stage runs even when one before it failed; the script fails when any
# of them did. Settings:
#   VORN_BUILD_DIR       the normal build (default build)
#   VORN_ASAN_BUILD_DIR  the sanitizer build (default build-asan)
#   VORN_FUZZ_SECONDS    how long to fuzz (default 60; 0 only replays the corpus)
#   VORN_TEST_STAGES     the stages to run (default "normal sanitizer fuzz")
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
stages=${VORN_TEST_STAGES:-normal sanitizer fuzz}

# A sanitizer report ends the process with a non-zero status, with a stack.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
passed=()

# stage NAME COMMAND...: runs one stage and notes how it went.
stage() {
    local name=$1 start status
    shift
    echo "==== $name"
    start=$(date +%s)
    "$@"
    status=$?
    if [ $status -eq 0 ]; then
        passed+=("$name ($(( $(date +%s) - start ))s)")
    else
        failed+=("$name")
    fi
}

# build_and_test DIR CMAKE_OPTIONS...
build_and_test() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -DVORN_WERROR=ON -DVORN_TESTS=ON "$@" >/dev/null &&
        cmake --build "$dir" -j "$jobs" &&
        ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

for s in $stages; do
    case $s in
    normal) stage "normal build" build_and_test "${VORN_BUILD_DIR:-build}" -DVORN_SANITIZE=OFF ;;
    sanitizer) stage "sanitizer build" build_and_test "${VORN_ASAN_BUILD_DIR:-build-asan}" -DVORN_SANITIZE=ON ;;
    fuzz)
        if command -v clang++ >/dev/null; then
            stage "fuzzing" fuzz/run.sh "${VORN_FUZZ_SECONDS:-60}"
        else
            echo "==== fuzzing skipped: no clang++"
        fi
        ;;
    *) echo "tools/test.sh: unknown stage $s" >&2; failed+=("$s") ;;
    esac
done

echo "===="
for p in "${passed[@]}"; do echo "passed: $p"; done
if [ ${#failed[@]} -gt 0 ]; then
    for f in "${failed[@]}"; do echo "FAILED: $f"; done
    exit 1
fi
