#!/usr/bin/env bash
# Rewrites the blocks of README.md that show what Vorn prints, by running it:
#   screen  the final screen of a run on examples/TEST.PRG, as the 25 lines a
#           run without a terminal prints;
#   after   the "before" fragment of the README as Vorn reformats it.
# Each block stands between <!-- NAME:begin --> and <!-- NAME:end -->.
# tests/e2e/readme.sh fails when they no longer match the program.
#
#   tools/update-readme-screen.sh             builds build/ first, uses build/vorn
#   tools/update-readme-screen.sh PATH/vorn   uses that binary
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
if [ $# -ge 1 ]; then
    vorn=$(realpath "$1")
else
    cmake -S . -B build >/dev/null
    cmake --build build -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
    vorn=$root/build/vorn
fi
export LC_ALL=C.UTF-8
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-readme.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The lines of block NAME of README.md, without its fence lines.
block() {
    awk -v begin="<!-- $1:begin -->" -v end="<!-- $1:end -->" '
        $0 == end { inside = 0 }
        inside && !/^```/ { print }
        $0 == begin { inside = 1 }' README.md
}

# Replaces the contents of block NAME with the lines of FILE in a fence.
replace_block() {
    awk -v begin="<!-- $1:begin -->" -v end="<!-- $1:end -->" -v file="$2" '
        $0 == begin {
            print; print "```"
            while ((getline line < file) > 0) print line
            print "```"; skipping = 1; next
        }
        $0 == end { skipping = 0 }
        !skipping { print }' README.md >"$scratch/README.md"
    grep -qxF "<!-- $1:end -->" "$scratch/README.md" || { echo "README.md has no block $1" >&2; exit 1; }
    cp "$scratch/README.md" README.md
}

# ---- The screen of the sample run ----------------------------------------------
mkdir "$scratch/screen"
cp examples/TEST.PRG "$scratch/screen/"
(cd "$scratch/screen" && "$vorn" TEST </dev/null >"$scratch/screen.txt")
replace_block screen "$scratch/screen.txt"

# ---- The fragment, reformatted ---------------------------------------------------
# Written with CR LF line ends, as PRG files have them. The reformatted text is
# shown without its CRs, its two end characters and blanks at line ends.
mkdir "$scratch/fragment"
block before | sed 's/$/\r/' >"$scratch/fragment/BEFORE.PRG"
(cd "$scratch/fragment" && "$vorn" BEFORE </dev/null >/dev/null)
tr -d '\r\032' <"$scratch/fragment/BEFORE.PRG" | sed 's/ *$//' |
    awk '{ line[NR] = $0 } $0 != "" { last = NR } END { for (i = 1; i <= last; i++) print line[i] }' \
        >"$scratch/after.txt"
replace_block after "$scratch/after.txt"

echo "README.md: blocks screen and after rewritten from $vorn"
