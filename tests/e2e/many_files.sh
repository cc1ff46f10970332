# Whole trees in one call, and the filter: `vorn --check PATH...` over files
# and folders, each file's findings as a check of it alone gives them, the
# summary and the exit status; `vorn -` from standard input to standard
# output, as a run would write the file, with nothing in the folder.
source "$(dirname "$0")/lib.sh"

CLEAN=$'IF x\r\n   y = 1\r\nENDIF\r\n'
BROKEN=$'DO WHILE x\r\nIF y\r\nENDDO\r\n'
EIGHT_BITS=$'x = "\xe9t\xe9"\r\n'

tree_state() { (cd "$1" && find . -printf '%p %s %T@\n' | sort); }

# check_many DIR ARGS...: vorn --check ARGS in DIR; sets rc, $out (standard
# output) and $err (standard error).
check_many() {
    run "$1" --check "${@:2}"
    out=$log
}

# ---- A tree -------------------------------------------------------------------------------
tree=$(scratch)
mkdir -p "$tree/src/sub" "$tree/src/.git" "$tree/src/a.b" "$tree/elsewhere"
printf '%s' "$CLEAN" >"$tree/src/CLEAN.PRG"
printf '%s' "$BROKEN" >"$tree/src/sub/broken.prg"
printf '%s' "$EIGHT_BITS" >"$tree/src/Bits.Prg"
printf '%s' "$BROKEN" >"$tree/src/.git/HIDDEN.PRG"  # in a folder whose name begins with .
printf '%s' "$BROKEN" >"$tree/src/notes.txt"        # not a .prg file
printf '%s' "$CLEAN" >"$tree/src/a.b/INNER.PRG"
printf '%s' "$BROKEN" >"$tree/elsewhere/LINKED.PRG"
if [ "$VORN_E2E_HOST" = posix ]; then
    ln -s ../elsewhere "$tree/src/link"                   # a link to a folder: not followed
    ln -s ../elsewhere/LINKED.PRG "$tree/src/FILELINK.PRG" # a link to a file: taken
else
    # Wine shows a Unix link as what it leads to: the links are POSIX's.
    cp "$tree/elsewhere/LINKED.PRG" "$tree/src/FILELINK.PRG"
fi
before=$(tree_state "$tree")

check_many "$tree" src
check "a tree: exit status 1 (discrepancies)" 1 "$rc"
check "a tree: nothing on standard output" "" "$(cat "$out")"
check "a tree: the files in byte order of their paths, their findings one after the other" \
    "src/Bits.Prg:1: error: 2 bytes with the eighth bit set, the first on this line
src/FILELINK.PRG:3: error: structure error at or above this line
src/FILELINK.PRG:2: note: the IF opened here is still open
src/sub/broken.prg:3: error: structure error at or above this line
src/sub/broken.prg:2: note: the IF opened here is still open
3 of 5 files have discrepancies" "$(cat "$err")"
check "a tree: nothing written or changed" "$before" "$(tree_state "$tree")"

# Each file's findings are a check of it alone: its own lines and its status.
for file in src/CLEAN.PRG src/sub/broken.prg src/Bits.Prg src/a.b/INNER.PRG; do
    check_many "$tree" "$file"
    many_rc=$rc
    many_err=$(grep -v ' files\? ha[sv]e\? discrepancies$' "$err")
    alone=$(scratch)
    cp "$tree/$file" "$alone/"
    name=$(basename "$file")
    (cd "$alone" && timeout 60 "$VORN" --check "$name" </dev/null >/dev/null 2>"$alone/err")
    alone_rc=$?
    check "$file: the status of a check of it alone" "$alone_rc" "$many_rc"
    check "$file: the findings of a check of it alone" "$(sed "s|^$name:|$file:|" "$alone/err")" "$many_err"
done

check_many "$tree" src/CLEAN.PRG src/a.b
check "clean files: exit status 0" 0 "$rc"
check "clean files: only the summary" "0 of 2 files have discrepancies" "$(cat "$err")"

# Paths that name nothing or cannot be read are named, and the others still
# checked; the status is 2. A bare name is found as a run finds it.
check_many "$tree/src" CLEAN missing sub
check "a missing path: exit status 2" 2 "$rc"
check "a missing path: named, the rest checked" "vorn: missing: no such file or folder
sub/broken.prg:3: error: structure error at or above this line
sub/broken.prg:2: note: the IF opened here is still open
1 of 2 files have discrepancies" "$(cat "$err")"

if [ "$VORN_E2E_HOST" = posix ] && can_be_nobody; then
    locked=$(scratch)
    mkdir "$locked/closed" "$locked/listed"
    printf '%s' "$CLEAN" >"$locked/OPEN.PRG"
    printf '%s' "$CLEAN" >"$locked/closed/IN.PRG"
    printf '%s' "$BROKEN" >"$locked/listed/IN.PRG"
    printf '%s' "$CLEAN" >"$locked/SECRET.PRG"
    # A link to a file in a folder closed to the user.
    ln -s closed/IN.PRG "$locked/LINK.PRG"
    chmod 755 "$locked"
    # listed: its names may be read, but not looked at.
    chmod 000 "$locked/closed" "$locked/SECRET.PRG"
    chmod 644 "$locked/listed"
    logs=$(scratch)
    chmod 777 "$logs"
    (cd "$locked" && as_nobody timeout 60 "$VORN" --check . </dev/null >"$logs/out" 2>"$logs/err")
    check "unreadable paths as a user: exit status 2" 2 "$?"
    check "unreadable paths as a user: each named" \
        "vorn: ./LINK.PRG: cannot be read (error 005, access denied, or no regular file)
vorn: ./SECRET.PRG: cannot be read (error 005, access denied, or no regular file)
vorn: ./closed: cannot be read (error 005, access denied, or no regular file)
vorn: ./listed: cannot be read (error 005, access denied, or no regular file)
0 of 1 file has discrepancies" "$(cat "$logs/err")"
else
    echo "note: not root or no setpriv; the unreadable paths are not checked as another user"
fi

# A runtime error ends the work on that file only: its line, and the next
# file is checked; the status is 2. (Reading /proc/self/mem fails with EIO.)
faulty=$(scratch)
printf '%s' "$BROKEN" >"$faulty/B.PRG"
if [ "$VORN_E2E_HOST" = posix ] && [ -r /proc/self/mem ]; then
    ln -s /proc/self/mem "$faulty/A.PRG"
    check_many "$faulty" .
    check "a read error in one file: exit status 2" 2 "$rc"
    check "a read error in one file: its runtime error, then the next file" \
        "Runtime error 100 at reading ./A.PRG.
./B.PRG:3: error: structure error at or above this line
./B.PRG:2: note: the IF opened here is still open
1 of 2 files have discrepancies" "$(cat "$err")"
else
    echo "note: no /proc/self/mem; the read error in one of many files is not checked"
fi

# Long paths: not cut to 14 (or 79) characters.
deep=$(scratch)
long=$deep/$(printf 'folder%.0s' $(seq 1 20))/$(printf 'sub%.0s' $(seq 1 20))
mkdir -p "$long"
printf '%s' "$BROKEN" >"$long/A_PROGRAM_WITH_A_LONG_NAME.PRG"
check_many / "$long/A_PROGRAM_WITH_A_LONG_NAME.PRG"
check "a long absolute path: exit status 1" 1 "$rc"
check "a long absolute path: named whole" "$long/A_PROGRAM_WITH_A_LONG_NAME.PRG:3" \
    "$(head -n 1 "$err" | cut -d: -f1-2)"

# ---- The diff -----------------------------------------------------------------------------
# For each file a run would change, a unified diff that patch -p1 and git
# apply turn into the run's output byte for byte; none for a file a run would
# leave as it is (Vorn's own output). Exit 0, 1, or 2 as for a check.
diffs=$(scratch)
mkdir "$diffs/src"
cp "$ROOT/examples/TEST.PRG" "$ROOT/examples/CLEAN.PRG" "$diffs/src/"
printf 'DO WHILE x\nIF y\n? 1\nENDDO\n' >"$diffs/src/LF.PRG"
printf 'IF x\r\n? "a~b"\r\nENDIF\r\n' >"$diffs/src/TILDE.PRG"
printf 'IF x\r\n   y%s\r\nENDIF\r\n' "$MARKER" >"$diffs/src/MARKER.PRG"
printf 'IF x\x8a  y = "\xe9"\r\nENDIF\r\n' >"$diffs/src/SPLIT.PRG"
printf 'IF x\r\ny\x9aENDIF\r\nnot read\r\n' >"$diffs/src/ENDS.PRG"
printf 'IF x\r\n  y\r\nENDIF\r\n\x1amore after the end\r\n' >"$diffs/src/AFTER26.PRG"
printf 'x = 1' >"$diffs/src/NOEND.PRG"
mkdir "$diffs/same"
printf 'IF x\r\n   y\r\nENDIF\r\n\x1a\x1a' >"$diffs/same/DONE.PRG"
before=$(tree_state "$diffs")
(cd "$diffs" && timeout 60 "$VORN" --diff src same </dev/null >"$diffs.diff" 2>"$diffs.err")
check "--diff: exit status 1 (files would change)" 1 "$?"
check "--diff: nothing written in the folder" "$before" "$(tree_state "$diffs")"
check "--diff: the summary" "9 of 10 files would change" "$(tail -n 1 "$diffs.err")"
check "--diff: one diff a changed file" 9 "$(grep -c '^--- a/' "$diffs.diff")"
check "--diff: the headers" "--- a/src/CLEAN.PRG|+++ b/src/CLEAN.PRG" \
    "$(grep -A1 '^--- a/src/CLEAN.PRG' "$diffs.diff" | paste -sd'|')"
# What runs make of each file, in a copy.
runs=$(scratch)
cp -r "$diffs/src" "$runs/"
for file in "$runs"/src/*.PRG; do
    (cd "$runs/src" && timeout 60 "$VORN" "$(basename "$file")" </dev/null >/dev/null 2>&1)
    rm -f "$runs/src/file.in"
done
for tool in patch git; do
    if ! command -v $tool >/dev/null; then
        echo "note: no $tool; its application of the diff is not checked"
        continue
    fi
    applied=$(scratch)
    cp -r "$diffs/src" "$applied/"
    if [ $tool = patch ]; then
        (cd "$applied" && patch -p1 --quiet --binary <"$diffs.diff" >/dev/null 2>&1)
    else
        (cd "$applied" && git apply --unsafe-paths "$diffs.diff" 2>/dev/null)
    fi
    check "--diff: $tool applies it" 0 "$?"
    for file in "$runs"/src/*.PRG; do
        name=$(basename "$file")
        check_files "--diff: $tool makes $name the run's output" "$file" "$applied/src/$name"
    done
done
(cd "$diffs" && timeout 60 "$VORN" --diff same </dev/null >"$diffs.same" 2>"$diffs.err")
check "--diff of files a run would not change: exit status 0" "0||0 of 1 file would change" \
    "$?|$(cat "$diffs.same")|$(cat "$diffs.err")"
(cd "$diffs" && timeout 60 "$VORN" --diff missing same </dev/null >/dev/null 2>"$diffs.err")
check "--diff of a missing path: exit status 2" 2 "$?"
# The status tells whether a file would change, not whether it has
# discrepancies: a clean program a run re-indents, and a run's own output
# with its marker (which a run gives back byte for byte).
# file | exit status | summary | what
cases=(
    "examples/CLEAN.PRG|1|1 of 1 file would change|a clean program a run would re-indent"
    "tests/e2e/expected/TEST.out|0|0 of 1 file would change|a run's own output, with discrepancies"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r file status summary what <<<"$entry"
    one=$(scratch)
    cp "$ROOT/$file" "$one/P.PRG"
    (cd "$one" && timeout 60 "$VORN" --diff P.PRG </dev/null >"$one.diff" 2>"$one.err")
    check "--diff of $what: exit status $status" "$status" "$?"
    check "--diff of $what: the summary" "$summary" "$(tail -n 1 "$one.err")"
    check "--diff of $what: a diff when it would change" "$status" "$(grep -c '^--- a/P.PRG' "$one.diff")"
done

# A diff shows the bytes the pass formatted: a file written to in place
# between the pass and the diff's reading (reads slowed down to 200 ms each)
# is named, with status 2, and no diff of it is printed.
if on_posix "the run's open files are found through /proc"; then
    slow_reads=$(dirname "$VORN")/tests/vorn_slow_reads
    saved=$(scratch)
    for i in $(seq 1 20000); do printf 'IF x\r\ny\r\nENDIF\r\n'; done >"$saved/T.PRG"
    (cd "$saved" && exec timeout 60 "$slow_reads" --diff T.PRG </dev/null >"$saved.diff" 2>"$saved.err") &
    pid=$!
    poll holds_open "$pid" "$saved/T.PRG" || fail "--diff of a file saved meanwhile: never opened"
    printf 'IF x\r\n   y\r\nENDIF\r\n' >"$saved/T.PRG"
    wait "$pid"
    check "--diff of a file saved meanwhile: exit status 2" 2 "$?"
    check "--diff of a file saved meanwhile: named" "vorn: T.PRG: changed while it was read" \
        "$(head -n 1 "$saved.err")"
    check "--diff of a file saved meanwhile: no diff" "" "$(cat "$saved.diff")"
fi

# ---- The filter ------------------------------------------------------------------------------
# What a run writes in the source's place, and nothing else: no screen, no
# file in the working directory.
filter_matches_a_run() {
    local what=$1 source=$2 work run_dir
    work=$(scratch)
    (cd "$work" && timeout 60 "$VORN" - <"$source" >"$work.out" 2>"$work.err")
    local filter_rc=$?
    run_dir=$(scratch)
    cp "$source" "$run_dir/S.PRG"
    (cd "$run_dir" && timeout 60 "$VORN" S </dev/null >/dev/null 2>"$run_dir.err")
    check "$what: the filter exits 0" 0 "$filter_rc"
    check_files "$what: the filter writes what the run wrote" "$run_dir/S.PRG" "$work.out"
    check "$what: nothing in the working directory" "" "$(ls -A "$work")"
    check "$what: the run's diagnostics, naming <stdin>" "$(sed 's/^S\.PRG:/<stdin>:/' "$run_dir.err")" \
        "$(cat "$work.err")"
}
filter_matches_a_run "the sample TEST.PRG" "$ROOT/examples/TEST.PRG"
filter_matches_a_run "the sample CLEAN.PRG" "$ROOT/examples/CLEAN.PRG"
sources=$(scratch)
printf 'DO WHILE x\nIF y\n? 1\nENDDO\n' >"$sources/lf"
printf 'IF x\r\n   y%s\r\n\x1a\x1a' "$MARKER" >"$sources/marker"
printf 'a\x8ab\x9aafter\r\n' >"$sources/stripped"
printf 'IF x\r\n  y' >"$sources/no_line_end"
: >"$sources/empty"
for name in lf marker stripped no_line_end empty; do
    filter_matches_a_run "a source ($name)" "$sources/$name"
done

# --stdin-name names standard input in the diagnostics.
work=$(scratch)
(cd "$work" && printf 'IF x\r\n' | timeout 60 "$VORN" --stdin-name src/A.PRG - >/dev/null 2>"$work.err")
check "--stdin-name: the name in the diagnostics" "src/A.PRG:2: error: structure error at or above this line
src/A.PRG:1: note: the IF opened here is never closed" "$(cat "$work.err")"

# A runtime error: its number as the exit status, the output incomplete.
work=$(scratch)
(cd "$work" && head -c $((64 * 1024 * 1024 + 10)) /dev/zero | tr '\0' 'x' |
    timeout 60 "$VORN" - >"$work.out" 2>"$work.err")
check "a line too long: exit status 8" 8 "$?"
check "a line too long: the runtime error" "Runtime error 008 at reading <stdin>." "$(cat "$work.err")"
check "a line too long: the output not whole" 0 "$(tail -c 2 "$work.out" | grep -c $'\x1a\x1a')"

finish
