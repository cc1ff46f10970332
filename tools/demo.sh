#!/usr/bin/env bash
# Builds Vorn and runs it on a copy of examples/TEST.PRG in a scratch folder,
# so the shipped sample stays as it is. Prints where the results are.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-demo.XXXXXX")
cp examples/TEST.PRG "$scratch/"
cd "$scratch"
"$root/build/vorn" TEST
echo
echo "Results in $scratch: TEST.PRG (reformatted) and file.in (the original)."
