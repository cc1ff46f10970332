# `vorn --check NAME`: the same pass over the source as a run, with nothing
# written: no file.out, no file.in, no rename, no lock, no wait for a key.
# The final screen goes to standard output as a headless run prints it, the
# pointer to the marker's line to standard error, and the exit status tells
# the result.
source "$(dirname "$0")/lib.sh"

# check_run DIR NAME: sets rc, and out and err (outside DIR).
check_run() {
    out=$SCRATCH_ROOT/check.out
    err=$SCRATCH_ROOT/check.err
    (cd "$1" && timeout 20 "$VORN" --check "$2" </dev/null >"$out" 2>"$err")
    rc=$?
}
# Every entry of a folder with its bytes, modes and times.
snapshot() {
    (cd "$1" && find . -mindepth 1 -printf '%p %M %s %T@\n' | sort &&
        find . -type f -exec sha256sum {} + | sort)
}

# ---- The exit statuses ---------------------------------------------------------------
# source file | argument | exit status | what
cases=(
    "CLEAN.PRG|CLEAN|0|a clean program"
    "TEST.PRG|TEST|1|a program with discrepancies"
    "-|NOSUCH|2|no such source"
    "T.TXT|T.TXT|2|a name that is no PRG name"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r file argument status what <<<"$entry"
    dir=$(scratch)
    case $file in
    CLEAN.PRG | TEST.PRG) cp "$ROOT/examples/$file" "$dir/" ;;
    T.TXT) printf 'IF x\r\n' >"$dir/T.TXT" ;;
    esac
    printf 'old' >"$dir/file.in"
    before=$(snapshot "$dir")
    check_run "$dir" "$argument"
    check "$what: exit status $status" "$status" "$rc"
    check "$what: the folder is as it was" "$before" "$(snapshot "$dir")"
    check "$what: a whole screen" 25 "$(wc -l <"$out")"
    if [ "$file" = - ]; then
        check "no such source: the message" 1 "$(grep -c 'Cannot assign file NOSUCH.prg' "$out")"
    fi
done

# No name: `vorn --check` alone checks the name .prg, as `vorn` alone runs on
# it, which names no source here.
dir=$(scratch)
for name in file.out file.in; do echo "$name" >"$dir/$name"; done
before=$(snapshot "$dir")
(cd "$dir" && timeout 20 "$VORN" --check </dev/null >"$SCRATCH_ROOT/check.out" 2>"$SCRATCH_ROOT/check.err")
check "no name: exit status 2" 2 $?
check "no name: the message" 1 "$(grep -c 'Cannot assign file \.prg - exiting Vorn\.' "$SCRATCH_ROOT/check.out")"
check "no name: a whole screen" 25 "$(wc -l <"$SCRATCH_ROOT/check.out")"
check "no name: nothing made or changed" "$before" "$(snapshot "$dir")"

# A read that fails: the runtime error's number (a link to /proc/self/mem
# reads with EIO from its first byte).
if [ -r /proc/self/mem ]; then
    dir=$(scratch)
    ln -s /proc/self/mem "$dir/T.PRG"
    before=$(snapshot "$dir")
    check_run "$dir" T
    check "a failed read: exit status 100" 100 "$rc"
    check "a failed read: the error line" "Runtime error 100 at reading T.PRG." "$(head -1 "$err")"
    check "a failed read: the folder is as it was" "$before" "$(snapshot "$dir")"
else
    echo "no /proc/self/mem: the failed read case is skipped"
fi

# ---- Nothing touched, no lock, no wait ------------------------------------------------
# A folder with every work file a run would touch, and their case twins.
dir=$(scratch)
cp "$ROOT/examples/TEST.PRG" "$dir/"
for name in file.out file.in FILE.OUT File.In; do echo "$name" >"$dir/$name"; done
ln -s TEST.PRG "$dir/link"
before=$(snapshot "$dir")
# Another process holds the folder's lock for the whole check: a check that
# asked for it would wait until the timeout. The holder is the sleep itself
# (flock --no-fork, no child of its own), its output goes nowhere near the
# test's (which CTest reads to its end), and it is ended when the section is
# done or the script ends another way.
holder=
stop_holder() {
    [ -n "$holder" ] || return 0
    kill "$holder" 2>/dev/null
    wait "$holder" 2>/dev/null
    holder=
}
at_exit stop_holder
(cd "$dir" && exec flock --no-fork . sleep 30) </dev/null >/dev/null 2>&1 &
holder=$!
# Held once a try of our own no longer gets it.
for _ in $(seq 1 100); do (cd "$dir" && flock -n . true) || break; sleep 0.05; done
check "the lock holder holds the lock" 1 "$( (cd "$dir" && flock -n . true) || echo 1)"
start=$(date +%s)
check_run "$dir" TEST
check "with the lock held elsewhere: done at once" 1 "$(($(date +%s) - start < 10))"
stop_holder
check "work files and twins untouched" "$before" "$(snapshot "$dir")"

# At a terminal no key is asked for: the check ends with no input.
if on_posix "a pseudo-terminal is a POSIX terminal"; then
    if command -v script >/dev/null; then
        typescript=$(scratch)/typescript
        (cd "$dir" && TERM=xterm timeout 10 script -q -e -c "'$VORN' --check TEST" "$typescript" \
            </dev/null >/dev/null 2>&1)
        check "at a terminal: ends without a key, exit status 1" 1 $?
        check "at a terminal: the headless screen, no control sequence" 0 \
            "$(LC_ALL=C grep -c $'\e' "$typescript")"
        check "at a terminal: no intro" 0 "$(grep -c 'Press any key' "$typescript")"
        check "at a terminal: the folder is as it was" "$before" "$(snapshot "$dir")"
        # No name: the same at a terminal, and nothing made. (That no key
        # is waited for, which is all an intro would show of itself here,
        # is tested with an input that stays open in waits.sh.)
        empty=$(scratch)
        (cd "$empty" && TERM=xterm timeout 10 script -q -e -c "'$VORN' --check" "$typescript" \
            </dev/null >/dev/null 2>&1)
        check "at a terminal, no name: exit status 2" 2 $?
        check "at a terminal, no name: the message" 1 \
            "$(grep -c 'Cannot assign file \.prg - exiting Vorn\.' "$typescript")"
        check "at a terminal, no name: nothing made" "" "$(ls -A "$empty")"
    else
        fail "script (util-linux) is needed for the terminal case"
    fi
fi

# ---- It agrees with a run ---------------------------------------------------------------
# The screen (but the header fields, left empty), the exit status as the
# result line says, and the diagnostics: the run's pointer names the
# reformatted source and the line of its marker, which is the line the check
# names, and the notes and the line of the eighth bits are the same.
agree() {
    local what=$1 dir run_dir
    dir=$(scratch)
    printf '%s' "$2" >"$dir/S.PRG"
    check_run "$dir" S
    run_dir=$(scratch)
    printf '%s' "$2" >"$run_dir/S.PRG"
    (cd "$run_dir" && "$VORN" S </dev/null >screen 2>stderr)
    check "$what: the screen but the header fields" "$(sed 7d "$run_dir/screen")" "$(sed 7d "$out")"
    local expected=0
    grep -q 'Discrepancies found' "$run_dir/screen" && expected=1
    check "$what: exit status" "$expected" "$rc"
    check "$what: the diagnostics" "$(cat "$run_dir/stderr")" "$(cat "$err")"
    if grep -q ': error: structure error' "$err" && ! grep -q 'no marker' "$err"; then
        line=$(grep ': error: structure error' "$err" | cut -d: -f2)
        check "$what: the line named holds the run's marker" 1 \
            "$(sed -n "${line}p" "$run_dir/S.PRG" | grep -c '~ <---- Structure error')"
    fi
}
agree "the sample TEST.PRG" "$(cat "$ROOT/examples/TEST.PRG")"
agree "the sample CLEAN.PRG" "$(cat "$ROOT/examples/CLEAN.PRG")"
agree "an error in the middle" $'IF x\r\n? 1\r\nENDDO\r\nENDIF\r\n'
agree "a structure left open" $'DO WHILE x\r\n? 1\r\n'
agree "a stripped byte splits a line" $'DO WHILE x\x8aIF y\r\nENDDO\r\n'
agree "only stripped bits" $'x = "\xe9"\r\n'
agree "a tilde withholds the marker" $'x = \'~\'\r\nIF y\r\nENDDO\r\n'
agree "a CASE out of structure" $'CASE x\r\nENDCASE\r\n'
agree "LF line ends" $'IF x\ny\nENDIF\nENDIF\n'
agree "an empty source" ''

# ---- Documented ----------------------------------------------------------------------------
check "--help names --check" 1 "$("$VORN" --help | grep -c -- '--check PATH' | sed 's/^[1-9][0-9]*$/1/')"
if command -v groff >/dev/null; then
    check "the manual documents --check" 1 \
        "$(groff -man -Tutf8 -P-cbou "$ROOT/doc/vorn.1" 2>/dev/null | grep -c -- '--check' | sed 's/^[1-9][0-9]*$/1/')"
fi
check "the README documents --check" 1 "$(grep -c -- 'vorn --check' "$ROOT/README.md" | sed 's/^[1-9][0-9]*$/1/')"

finish
