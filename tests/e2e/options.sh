# `vorn --help` and `vorn --version` (and -h, -V): answered on standard
# output with exit code 0 before anything else, no screen drawn and no file
# touched. An argument that begins with '-' and is no option is a usage error
# that touches nothing; after `--` every argument is a name.
source "$(dirname "$0")/lib.sh"

version=$(sed -n 's/^project(vorn VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
check "the project has a version" 1 "$([ -n "$version" ] && echo 1)"

# A directory with the files a run would touch, and a file the argument
# would name if it were taken for a file name; its state (a listing with times).
prepare() {
    dir=$(scratch)
    printf 'IF x\r\n' >"$dir/--help.prg"
    printf 'IF x\r\n' >"$dir/--version.prg"
    echo old >"$dir/file.in"
    echo old >"$dir/file.out"
    touch -d '2001-01-01 00:00' "$dir"/* "$dir"
    before=$(folder_state)
}
folder_state() { (cd "$dir" && ls -lA --time-style=full-iso && stat -c %y .); }

for option in --help --version -h -V; do
    prepare
    (cd "$dir" && timeout 10 "$VORN" "$option" </dev/null >"$dir/../out" 2>"$dir/../err")
    check "$option: exit code 0" 0 $?
    check "$option: nothing on standard error" "" "$(cat "$dir/../err")"
    check "$option: no file touched" "$before" "$(folder_state)"
    check "$option: no screen" 0 "$(grep -c -e 'Press any key' -e '║' "$dir/../out")"
    cp "$dir/../out" "$SCRATCH_ROOT/$option.out"
    # Further arguments change nothing.
    (cd "$dir" && timeout 10 "$VORN" "$option" TEST </dev/null >"$dir/../out2" 2>&1)
    check "$option with a further argument: the same answer" "$(cat "$SCRATCH_ROOT/$option.out")" "$(cat "$dir/../out2")"
done

# A standard output that cannot take the answer is a failure, not a success.
if [ -w /dev/full ]; then
    for option in --help --version; do
        (cd "$SCRATCH_ROOT" && timeout 10 "$VORN" "$option" </dev/null >/dev/full 2>"$SCRATCH_ROOT/full.err")
        check "$option to a full standard output: exit code 1" 1 $?
        check "$option to a full standard output: said on standard error" \
            "vorn: cannot write to standard output: No space left on device" "$(cat "$SCRATCH_ROOT/full.err")"
    done
else
    echo "note: no /dev/full; the full standard output case is not run"
fi

check "--version: the project's version" "vorn $version" "$(cat "$SCRATCH_ROOT/--version.out")"

help=$SCRATCH_ROOT/--help.out
# The manual is the man page, or on Windows vorn.txt beside vorn.exe.
manual="man vorn"
[ "$VORN_E2E_HOST" = windows ] && manual="vorn.txt, beside vorn.exe"
check "--help: the usage line" "Usage: vorn NAME" "$(head -1 "$help")"
for text in '".prg" is added' "file.out  receives the reformatted text" \
    "untouched source is kept as file.in" "an old file.in is replaced" \
    "the reformatted text takes its place" "--version" "$manual"; do
    check "--help says: $text" 1 "$(grep -cF -- "$text" "$help" | sed 's/^[1-9][0-9]*$/1/')"
done
check "--help: fits in 80 columns" 0 "$(awk 'length > 79' "$help" | wc -l)"
check "--help: plain text" 0 "$(LC_ALL=C tr -d '\n' <"$help" | LC_ALL=C tr -dc '\000-\037\177-\377' | wc -c)"

# ---- On a terminal: no screen, no wait -----------------------------------------------
# Under script (a pseudo-terminal) with a TERM that draws: the answer comes
# without a key, and holds no control sequence.
if on_posix "a pseudo-terminal is a POSIX terminal"; then
    if command -v script >/dev/null; then
        prepare
        typescript=$(scratch)/typescript
        (cd "$dir" && TERM=xterm timeout 10 script -q -e -c "'$VORN' --help" "$typescript" </dev/null >/dev/null 2>&1)
        check "on a terminal: --help exits 0 without a key" 0 $?
        check "on a terminal: no control sequence" 0 "$(LC_ALL=C grep -c $'\e' "$typescript")"
        check "on a terminal: the usage" 1 "$(grep -c '^Usage: vorn NAME' "$typescript")"
        check "on a terminal: no file touched" "$before" "$(folder_state)"
    else
        fail "script (util-linux) is needed for the terminal case"
    fi
fi

# ---- Short forms ---------------------------------------------------------------------
check "-h is --help" "$(cat "$SCRATCH_ROOT/--help.out")" "$(cat "$SCRATCH_ROOT/-h.out")"
check "-V is --version" "$(cat "$SCRATCH_ROOT/--version.out")" "$(cat "$SCRATCH_ROOT/-V.out")"

# ---- A usage error touches nothing -------------------------------------------------------
for argument in --HELP --bogus -x --help.prg --versions -; do
    prepare
    args=("$argument")
    [ "$argument" = - ] && args=(--check -)
    (cd "$dir" && timeout 10 "$VORN" "${args[@]}" </dev/null >"$dir/../out" 2>"$dir/../err")
    check "$argument: exit code 2" 2 $?
    check "$argument: no screen" 0 "$(grep -c 'Press any key\|Total Number of' "$dir/../out")"
    check "$argument: nothing on standard output" "" "$(cat "$dir/../out")"
    check "$argument: the usage on standard error" 1 "$(grep -c '^Usage: vorn NAME' "$dir/../err")"
    check "$argument: what is wrong, first" 1 "$(head -n 1 "$dir/../err" | grep -c '^vorn: ')"
    check "$argument: no file touched" "$before" "$(folder_state)"
done

# ---- After --, a name ---------------------------------------------------------------------
prepare
(cd "$dir" && timeout 10 "$VORN" -- --help </dev/null >"$dir/../out" 2>/dev/null)
check "-- --help: a run on --help.prg" 1 "$(grep -c 'File out: --help.prg' "$dir/../out")"
# An argument that only starts with the option after a blank is a file name,
# the blank included.
prepare
printf 'IF x\r\n' >"$dir/ --help.prg"
(cd "$dir" && timeout 10 "$VORN" " --help" </dev/null >"$dir/../out" 2>/dev/null)
check "' --help': taken as the name ' --help.prg'" 1 "$(grep -c 'File out:  --help.prg' "$dir/../out")"

# ---- Further names of a run ---------------------------------------------------------------
# The run takes its first name, and says after it has ended that it ignored
# the others.
prepare
(cd "$dir" && timeout 10 "$VORN" -- --version.prg B C </dev/null >"$dir/../out" 2>"$dir/../err")
check "further names: the run on the first" 1 "$(grep -c 'File out: --version.prg' "$dir/../out")"
check "further names: said at the end" "vorn: a run takes one name; ignored: B C" \
    "$(tail -n 1 "$dir/../err")"

finish
