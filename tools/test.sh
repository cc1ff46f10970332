#!/usr/bin/env bash
# Checks the formatting of the C++ files (the machine's clang-format against
# .clang-format) and that the files of src/ include each other in no circle
# (tools/include_cycles.py). Builds Vorn with warnings as errors and runs every
# test, unit and end-to-end, three times: in the normal build, in a build by
# clang, and in the sanitizer build (AddressSanitizer +
# UndefinedBehaviorSanitizer, -DVORN_SANITIZE=ON), where any sanitizer report
# fails the test that caused it. Between the builds, clang-tidy runs the checks
# of .clang-tidy over src/ with the clang build's compile_commands.json. Then
# the fuzz target replays its seed corpus and fuzzes the line pipeline for a
# bounded time (fuzz/run.sh).
#
# Every stage runs even when one before it failed; the script fails when any
# of them did, or when a stage lacks its tool (clang, clang-format,
# clang-tidy, python3; .ci/run installs them). Settings:
#   VORN_BUILD_DIR        the normal build (default build)
#   VORN_CLANG_BUILD_DIR  the build by clang (default build-clang)
#   VORN_ASAN_BUILD_DIR   the sanitizer build (default build-asan)
#   VORN_FUZZ_SECONDS     how long to fuzz (default 60; 0 only replays the corpus)
#   VORN_TEST_STAGES      the stages to run, in order (default
#                         "format includes normal clang tidy sanitizer fuzz")
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
stages=${VORN_TEST_STAGES:-format includes normal clang tidy sanitizer fuzz}
clang_build=${VORN_CLANG_BUILD_DIR:-build-clang}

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

# Every C++ file of the project, as clang-format would leave it.
check_format() {
    find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 |
        sort -z | xargs -0 clang-format --dry-run -Werror
}

# The checks of .clang-tidy over every file of src/, in parallel, with the
# clang build's compile commands (configured here when that build is not).
# Each file's findings come together; the counts of suppressed warnings that
# clang-tidy prints for every file are left out.
check_tidy() {
    [ -f "$clang_build/compile_commands.json" ] ||
        cmake -S . -B "$clang_build" -DCMAKE_CXX_COMPILER=clang++ -DVORN_WERROR=ON \
            -DVORN_TESTS=ON -DVORN_SANITIZE=OFF >/dev/null || return
    run-clang-tidy -p "$clang_build" -j "$jobs" -quiet "$(pwd)/src/" 2>&1 |
        { grep -v -E '[0-9]+ warnings?( and [0-9]+ errors?)? generated\.$|^clang-tidy(-[0-9]+)? ' || true; }
}

# needs NAME TOOL...: true when every TOOL is at hand; otherwise fails stage
# NAME with the tool it lacks.
needs() {
    local name=$1 tool
    shift
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "==== $name: no $tool (install it, or leave the stage out of VORN_TEST_STAGES)" >&2
            failed+=("$name (no $tool)")
            return 1
        fi
    done
}

for s in $stages; do
    case $s in
    format)
        needs formatting clang-format &&
            stage "formatting ($(clang-format --version | grep -o 'version [0-9.]*'))" check_format
        ;;
    includes) needs "include cycles" python3 && stage "include cycles" python3 tools/include_cycles.py ;;
    normal) stage "normal build" build_and_test "${VORN_BUILD_DIR:-build}" -DVORN_SANITIZE=OFF ;;
    clang)
        needs "clang build" clang++ &&
            stage "clang build" build_and_test "$clang_build" -DCMAKE_CXX_COMPILER=clang++ -DVORN_SANITIZE=OFF
        ;;
    tidy)
        needs clang-tidy clang-tidy run-clang-tidy python3 clang++ &&
            stage "clang-tidy ($(clang-tidy --version | grep -o 'version [0-9.]*'))" check_tidy
        ;;
    sanitizer) stage "sanitizer build" build_and_test "${VORN_ASAN_BUILD_DIR:-build-asan}" -DVORN_SANITIZE=ON ;;
    fuzz) needs fuzzing clang++ && stage "fuzzing" fuzz/run.sh "${VORN_FUZZ_SECONDS:-60}" ;;
    *) echo "tools/test.sh: unknown stage $s" >&2; failed+=("$s") ;;
    esac
done

echo "===="
for p in "${passed[@]}"; do echo "passed: $p"; done
if [ ${#failed[@]} -gt 0 ]; then
    for f in "${failed[@]}"; do echo "FAILED: $f"; done
    exit 1
fi
