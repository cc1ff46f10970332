#!/usr/bin/env bash
# Builds Vorn and runs it on a copy of examples/TEST.PRG in a scratch folder,
# so the shipped sample stays as it is. Says where the results will be before
# the run, so that nothing printed after it scrolls the final screen away.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# A first build needs no test framework; a build/ made for the tests stays so.
if [ ! -x build/vorn ]; then
    echo "Building Vorn in build/ (the first time takes a minute)..."
fi
if [ -f build/CMakeCache.txt ]; then
    cmake -S . -B build >/dev/null
else
    cmake -S . -B build -DVORN_TESTS=OFF >/dev/null
fi
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-demo.XXXXXX")
cp examples/TEST.PRG "$scratch/"
echo "Results in $scratch:"
echo "TEST.PRG (reformatted) and file.in (the original)."
cd "$scratch"
exec "$root/build/vorn" TEST
