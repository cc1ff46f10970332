#!/usr/bin/env bash
# The Windows build against the Linux build: both run headless on the same
# sources, each in a folder of its own, and every pair must agree byte for
# byte on the files left in the folder (names and contents), the screen on
# standard output, what went to standard error, and the exit code.
#
#   tools/compare_windows.sh LINUX_VORN WINDOWS_VORN GENERATOR
#
# WINDOWS_VORN is a command that runs vorn.exe (the cross build's
# vorn-under-emulator, with WINEPREFIX set); GENERATOR is bench's vorn_gen_prg,
# which writes the 16 MiB source. The sources: examples/, the fuzz corpus and
# that generated program.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux=$(realpath "$1")
windows=$(realpath "$2")
generator=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$generator" program 16 "$work/generated.prg" || exit 1
sources=("$root"/examples/* "$root"/fuzz/corpus/* "$work/generated.prg")

# run PROGRAM SOURCE OUT: a headless run on a copy of SOURCE named T.PRG in
# the folder OUT/files; the screen, standard error and exit code beside it.
run() {
    mkdir -p "$3/files"
    cp "$2" "$3/files/T.PRG"
    (cd "$3/files" && "$1" T </dev/null >"$3/screen" 2>"$3/errors")
    echo $? >"$3/exit"
}

failures=0
compared=0
for source in "${sources[@]}"; do
    pair=$work/pair.$compared
    run "$linux" "$source" "$pair/linux"
    run "$windows" "$source" "$pair/windows"
    compared=$((compared + 1))
    if ! diff -r "$pair/linux" "$pair/windows" >"$pair/differences" 2>&1; then
        failures=$((failures + 1))
        echo "FAIL: ${source#"$root"/}: the Windows run differs" >&2
        head -20 "$pair/differences" >&2
    fi
done

if [ "$failures" -gt 0 ]; then
    echo "$failures of $compared sources gave different results" >&2
    exit 1
fi
echo "$compared sources: files, screen, errors and exit code the same"
