# A swap that cannot be done: the finishing failures are shown at (21,21),
# where the discrepancy lines cover them, and a headless run also writes each
# of them to standard error, one line each, so that a script can see what
# failed. The source's bytes stay whole under its own name.
source "$(dirname "$0")/lib.sh"


# check_blocked WHAT NAME: the screen and files after a swap of which neither
# rename was done.
check_blocked() {
    check "$1: exit code 0" 0 "$rc"
    check "$1: first discrepancy line" "Discrepancies found as shown. Search file $2" "$(at 20 14 79)"
    check "$1: the second line covers the messages" \
        'for "~" character. Error occurs above that mark.' "$(at 21 14 79)"
    check "$1: both header fields stay empty" "" "$(at 7 27 39)$(at 7 54 67)"
}

# ---- file.in is a directory -------------------------------------------------------
# It is not deleted, so the source cannot take its name: the swap stops at
# that first step, and file.out keeps its own.
dir=$(scratch)
printf '%s' "$SOURCE" >"$dir/T.PRG"
mkdir "$dir/file.in"
run "$dir" T.PRG
check_blocked "file.in a directory" T.PRG
check "file.in a directory: the failure on standard error" \
    "Cannot rename filvar_1 to file.in" "$(cat "$err")"
check "file.in a directory: the source untouched" "$(text_bytes "$SOURCE")" "$(bytes "$dir/T.PRG")"
check "file.in a directory: the text in file.out" "$(text_bytes "$REFORMATTED")" "$(bytes "$dir/file.out")"

# ---- The source on another file system ------------------------------------------------
# file.in and file.out are made in the working directory; a source on
# another mount cannot be given the name file.in there.
dir=$(scratch)
mkdir "$dir/sub"
if mount -t tmpfs -o size=1m vorn-e2e "$dir/sub" 2>/dev/null; then
    at_exit "umount '$dir/sub'"
    printf '%s' "$SOURCE" >"$dir/sub/TEST.PRG"
    run "$dir" sub/TEST.PRG
    check_blocked "source across a mount" sub/TEST.PRG
    check "source across a mount: the failure on standard error" \
        "Cannot rename filvar_1 to file.in" "$(cat "$err")"
    check "source across a mount: the source untouched" "$(text_bytes "$SOURCE")" \
        "$(bytes "$dir/sub/TEST.PRG")"
    check "source across a mount: nothing else on the mount" "TEST.PRG" "$(ls -A "$dir/sub")"
    check "source across a mount: the text in file.out" "$(text_bytes "$REFORMATTED")" \
        "$(bytes "$dir/file.out")"
    check "source across a mount: no file.in" none "$(bytes "$dir/file.in")"
    umount "$dir/sub"
else
    echo "SKIP: the source across a mount (cannot mount a tmpfs here)"
fi

# ---- A swap that succeeds writes nothing there -------------------------------------------
dir=$(scratch)
printf '%s' "$SOURCE" >"$dir/T.PRG"
run "$dir" T.PRG
check "a clean run: exit code 0" 0 "$rc"
check "a clean run: nothing on standard error" "" "$(cat "$err")"
check "a clean run: no discrepancies" "No discrepancies found." "$(at 21 21 43)"

finish
