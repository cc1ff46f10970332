#!/usr/bin/env bash
# Checks the formatting of the C++ files (the machine's clang-format against
# .clang-format) and that the files of src/ include each other in no circle
# nor a folder one of a layer above it (tools/include_cycles.py). Builds Vorn with warnings as errors and runs every
# test, unit and end-to-end, three times: in the normal build, in a build by
# clang, and in the sanitizer build (AddressSanitizer +
# UndefinedBehaviorSanitizer, -DVORN_SANITIZE=ON), where any sanitizer report
# fails the test that caused it. Between the builds, clang-tidy runs the checks
# of .clang-tidy over src/ with the clang build's compile_commands.json. Then
# the fuzz target replays its seed corpus and fuzzes the line pipeline for a
# bounded time (fuzz/run.sh).
#
# The windows stage cross-builds vorn.exe with mingw-w64
# (cmake/mingw-w64-x86_64.cmake), runs its unit and end-to-end tests under
# wine, and compares vorn.exe with the normal build's vorn byte for byte on
# examples/, the fuzz corpus and a generated 16 MiB source
# (tools/compare_windows.sh).
#
# Every stage runs even when one before it failed; the script fails when any
# of them did, or when a stage lacks its tool (clang, clang-format,
# clang-tidy, python3; .ci/run installs them). Settings:
#   VORN_BUILD_DIR        the normal build (default build)
#   VORN_CLANG_BUILD_DIR  the build by clang (default build-clang)
#   VORN_ASAN_BUILD_DIR   the sanitizer build (default build-asan)
#   VORN_WINDOWS_BUILD_DIR the Windows build (default build-windows), which
#                         also holds wine's prefix
#   VORN_FUZZ_SECONDS     how long to fuzz (default 60; 0 only replays the corpus)
#   VORN_TEST_STAGES      the stages to run, in order (default
#                         "format includes normal clang tidy sanitizer fuzz windows")
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
stages=${VORN_TEST_STAGES:-format includes normal clang tidy sanitizer fuzz windows}
clang_build=${VORN_CLANG_BUILD_DIR:-build-clang}
normal_build=${VORN_BUILD_DIR:-build}
windows_build=${VORN_WINDOWS_BUILD_DIR:-build-windows}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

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

# The Windows build and its tests under wine. Wine keeps its prefix inside
# the build folder (without WINEPREFIX it would make ~/.wine) and runs one
# persistent server for all the runs: started first, then wineboot sets the
# prefix up with its output sent away (the background services it starts
# would otherwise hold a captured standard output open), and the server is
# stopped at the end.
check_windows() {
    local status=0
    cmake -S . -B "$windows_build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
        -DVORN_WERROR=ON -DVORN_TESTS=ON >/dev/null &&
        cmake --build "$windows_build" -j "$jobs" || return
    # The Linux program to compare with, and the generator of the big source.
    if [ ! -x "$normal_build/vorn" ]; then
        cmake -S . -B "$normal_build" -DVORN_WERROR=ON -DVORN_SANITIZE=OFF >/dev/null &&
            cmake --build "$normal_build" -j "$jobs" --target vorn || return
    fi
    g++ -std=c++20 -O2 -Ibench bench/gen_prg.cpp bench/prg_source.cpp \
        -o "$windows_build/vorn_gen_prg" || return
    WINEPREFIX=$(pwd)/$windows_build/wine-prefix
    export WINEPREFIX WINEDEBUG=-all
    mkdir -p "$WINEPREFIX"
    "$wineserver" -p
    "$wine" wineboot --init >/dev/null 2>&1
    # Under wine on a loaded machine a process now and then fails to start
    # (exit status 1, nothing run, seen once in a full stage): a test that
    # fails is run once more, and fails the stage when it fails again.
    ctest --test-dir "$windows_build" --output-on-failure -j "$jobs" --repeat until-pass:2 ||
        status=1
    tools/compare_windows.sh "$normal_build/vorn" "$windows_build/vorn-under-emulator" \
        "$windows_build/vorn_gen_prg" || status=1
    "$wineserver" -k
    return $status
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
    includes) needs "include cycles and layers" python3 && stage "include cycles and layers" python3 tools/include_cycles.py ;;
    normal) stage "normal build" build_and_test "$normal_build" -DVORN_SANITIZE=OFF ;;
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
    windows)
        needs "windows build" x86_64-w64-mingw32-g++-posix g++ "$wine" "$wineserver" &&
            stage "windows build (under wine)" check_windows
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
