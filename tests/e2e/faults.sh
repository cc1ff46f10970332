# Faults of the file system around a run of the built program: names that
# are directories, links, paths into other directories and filesystems. In
# every case the source's bytes must stay whole, under its own name or as
# file.in, and nothing but the reformatted text may take the source's name.
source "$(dirname "$0")/lib.sh"

# A run's screen log and standard error are outside its folder, so listings
# stay clean; a run may take long on a loaded machine.
run_seconds=300

# The result lines of a run whose renames failed.
check_discrepancy_lines() {
    check "$1: first discrepancy line" "Discrepancies found as shown. Search file $2" \
        "$(at 20 14 79)"
    check "$1: second discrepancy line" 'for "~" character. Error occurs above that mark.' \
        "$(at 21 14 79)"
}

# ---- file.out is a directory -------------------------------------------------
# Creating file.out is fatal: the run ends before anything is
# written or renamed.
dir=$(scratch)
printf '%s' "$SOURCE" >"$dir/T.PRG"
mkdir "$dir/file.out"
run "$dir" T
check "file.out a directory: exit code 5" 5 "$rc"
check "file.out a directory: the report" 1 "$(grep -c '^Runtime error 005 at creating file.out\.$' "$log")"
check "file.out a directory: the report on standard error" \
    "Runtime error 005 at creating file.out." "$(cat "$err")"
check "file.out a directory: the source untouched" "$(text_bytes "$SOURCE")" "$(bytes "$dir/T.PRG")"
check "file.out a directory: nothing else" "./T.PRG ./file.out " "$(listing "$dir")"

# ---- The source is a directory -------------------------------------------------
# It cannot be opened for reading: the ordinary failure path, exit code 0.
dir=$(scratch)
mkdir "$dir/D.PRG"
echo inside >"$dir/D.PRG/keep"
run "$dir" D
check "source a directory: exit code 0" 0 "$rc"
check "source a directory: the message" "Cannot assign file D.prg - exiting Vorn." \
    "$(at 10 14 79)"
check "source a directory: no file.out, the directory as it was" "./D.PRG ./D.PRG/keep " "$(listing "$dir")"
check "source a directory: its content kept" inside "$(cat "$dir/D.PRG/keep")"

# ---- file.in is a directory ------------------------------------------------------
# It cannot be opened, so it is not deleted; both renames fail because the
# names are taken. The source keeps its name and bytes, the
# reformatted text stays in file.out.
dir=$(scratch)
printf '%s' "$SOURCE" >"$dir/T.PRG"
mkdir "$dir/file.in"
echo inside >"$dir/file.in/keep"
run "$dir" T.PRG
check "file.in a directory: exit code 0" 0 "$rc"
check "file.in a directory: the source untouched" "$(text_bytes "$SOURCE")" "$(bytes "$dir/T.PRG")"
check "file.in a directory: the text stays in file.out" "$(text_bytes "$REFORMATTED")" "$(bytes "$dir/file.out")"
check "file.in a directory: its content kept" inside "$(cat "$dir/file.in/keep")"
check_discrepancy_lines "file.in a directory" T.PRG
check "file.in a directory: both header fields stay empty" "|" "$(header_fields | tr -d ' ')"

# ---- The source given as a path into another directory ---------------------------
# The source goes to file.in in the working directory, and the reformatted
# text takes the source's place in its own directory.
dir=$(scratch)
mkdir "$dir/sub"
printf '%s' "$SOURCE" >"$dir/sub/T.PRG"
run "$dir" sub/T
check "path: exit code 0" 0 "$rc"
check "path: the reformatted text in the source's place" "$(text_bytes "$REFORMATTED")" "$(bytes "$dir/sub/T.PRG")"
check "path: the source is file.in in the working directory" "$(text_bytes "$SOURCE")" "$(bytes "$dir/file.in")"
check "path: no file.out left" "./file.in ./sub ./sub/T.PRG " "$(listing "$dir")"
check "path: result" "No discrepancies found." "$(at 21 21 79)"
check "path: the header fields" "file.in|sub/T.PRG" "$(header_fields | sed 's/ *|/|/; s/ *$//')"

# A path that starts with a '.' fails the file-name test: the first '.' is
# not followed by PRG. Nothing is renamed.
dir=$(scratch)
mkdir "$dir/work"
printf '%s' "$SOURCE" >"$dir/U.PRG"
(cd "$dir/work" && printf '\n' | timeout 300 "$VORN" ../U.PRG >"$log" 2>"$err")
check "parent path: exit code 0" 0 $?
check "parent path: abort message" "Filename corruption - abort" "$(at 22 21 79)"
check "parent path: the source untouched" "$(text_bytes "$SOURCE")" "$(bytes "$dir/U.PRG")"
check "parent path: only file.out, without end characters" "./U.PRG ./work ./work/file.out " "$(listing "$dir")"
check "parent path: file.out" "$(text_bytes "${REFORMATTED%$'\x1a\x1a'}")" "$(bytes "$dir/work/file.out")"

# A source on another filesystem (through a link to a directory there): a
# file cannot be renamed across filesystems, so both renames fail and nothing
# moves.
dir=$(scratch)
other=""
if [ -d /dev/shm ] && [ "$(stat -c %d /dev/shm)" != "$(stat -c %d "$dir")" ]; then
    # Outside the scratch root: removed by a cleanup of its own.
    other=$(mktemp -d /dev/shm/vorn-e2e.XXXXXX) && at_exit 'rm -rf "$other"'
fi
if [ -n "$other" ]; then
    ln -s "$other" "$dir/o"
    printf '%s' "$SOURCE" >"$other/X.PRG"
    run "$dir" o/X.PRG
    check "other filesystem: exit code 0" 0 "$rc"
    check "other filesystem: the source untouched" "$(text_bytes "$SOURCE")" "$(bytes "$other/X.PRG")"
    check "other filesystem: nothing else there" "./X.PRG " "$(listing "$other")"
    check "other filesystem: the text stays in file.out" "$(text_bytes "$REFORMATTED")" "$(bytes "$dir/file.out")"
    check "other filesystem: no file.in" none "$(bytes "$dir/file.in")"
    check_discrepancy_lines "other filesystem" o/X.PRG
    check "other filesystem: both header fields stay empty" "|" "$(header_fields | tr -d ' ')"
else
    echo "note: no second filesystem at /dev/shm; the cross-filesystem case is not run"
fi

# ---- Symbolic links --------------------------------------------------------------
# A link as the source: the link itself becomes file.in, so it still leads to
# the untouched file it named, and the reformatted text takes the link's name.
if on_posix "a link is what the host makes of it: wine shows a Unix link as the file it leads to"; then
    dir=$(scratch)
    mkdir "$dir/real"
    printf '%s' "$SOURCE" >"$dir/real/orig.txt"
    ln -s real/orig.txt "$dir/L.PRG"
    run "$dir" L
    check "link source: exit code 0" 0 "$rc"
    check "link source: the linked file untouched" "$(text_bytes "$SOURCE")" "$(bytes "$dir/real/orig.txt")"
    check "link source: file.in is the link" real/orig.txt "$(readlink "$dir/file.in")"
    check "link source: the reformatted text under the link's name" "$(text_bytes "$REFORMATTED")" "$(bytes "$dir/L.PRG")"
    check "link source: L.PRG is a file now" yes "$([ -f "$dir/L.PRG" ] && [ ! -L "$dir/L.PRG" ] && echo yes)"
    check "link source: result" "No discrepancies found." "$(at 21 21 79)"

    # A link in another folder than the working directory would lead
    # elsewhere as file.in (its target is relative to its own folder):
    # file.in is a copy of the file it leads to.
    dir=$(scratch)
    mkdir "$dir/sub"
    printf '%s' "$SOURCE" >"$dir/sub/T0.PRG"
    ln -s T0.PRG "$dir/sub/T.PRG"
    printf 'another program\r\n' >"$dir/T0.PRG"
    run "$dir" sub/T
    check "link source in a folder: exit code 0" 0 "$rc"
    check "link source in a folder: the linked file untouched" "$(text_bytes "$SOURCE")" "$(bytes "$dir/sub/T0.PRG")"
    check "link source in a folder: file.in holds the source" "no|$(text_bytes "$SOURCE")" \
        "$([ -L "$dir/file.in" ] && echo yes || echo no)|$(bytes "$dir/file.in")"
    check "link source in a folder: the reformatted text under the link's name" \
        "$(text_bytes "$REFORMATTED")" "$(bytes "$dir/sub/T.PRG")"

    # A dangling link cannot be opened: the ordinary failure path.
    dir=$(scratch)
    ln -s nowhere.prg "$dir/N.PRG"
    run "$dir" N
    check "dangling link: exit code 0" 0 "$rc"
    check "dangling link: the message" "Cannot assign file N.prg - exiting Vorn." "$(at 10 14 79)"
    check "dangling link: nothing created" "./N.PRG " "$(listing "$dir")"

    # A source that is a link to file.out: creating file.out would empty the
    # source, so it is refused (fatal 5), and the bytes stay.
    dir=$(scratch)
    printf '%s' "$SOURCE" >"$dir/file.out"
    ln -s file.out "$dir/S.PRG"
    run "$dir" S
    check "source linked to file.out: exit code 5" 5 "$rc"
    check "source linked to file.out: the report" 1 "$(grep -c '^Runtime error 005 at creating file.out\.$' "$log")"
    check "source linked to file.out: the bytes stay" "$(text_bytes "$SOURCE")" "$(bytes "$dir/file.out")"
    check "source linked to file.out: nothing renamed" "./S.PRG ./file.out " "$(listing "$dir")"

    # file.out a link to the source, or a second (hard) link of it: refused the same way.
    for kind in symbolic hard; do
        dir=$(scratch)
        printf '%s' "$SOURCE" >"$dir/T.PRG"
        if [ $kind = symbolic ]; then ln -s T.PRG "$dir/file.out"; else ln "$dir/T.PRG" "$dir/file.out"; fi
        run "$dir" T
        check "file.out a $kind link to the source: exit code 5" 5 "$rc"
        check "file.out a $kind link to the source: the source untouched" "$(text_bytes "$SOURCE")" "$(bytes "$dir/T.PRG")"
        check "file.out a $kind link to the source: nothing renamed" "./T.PRG ./file.out " "$(listing "$dir")"
    done

    # file.in a link to the source, or a second (hard) link of it: it is the
    # source itself, so it is not deleted (its bytes would go with it); both
    # renames then fail because the names are taken.
    for kind in symbolic hard; do
        dir=$(scratch)
        printf '%s' "$SOURCE" >"$dir/T.PRG"
        if [ $kind = symbolic ]; then ln -s T.PRG "$dir/file.in"; else ln "$dir/T.PRG" "$dir/file.in"; fi
        run "$dir" T
        check "file.in a $kind link to the source: exit code 0" 0 "$rc"
        check "file.in a $kind link to the source: the source untouched" "$(text_bytes "$SOURCE")" "$(bytes "$dir/T.PRG")"
        check "file.in a $kind link to the source: file.in kept" "$(text_bytes "$SOURCE")" "$(bytes "$dir/file.in")"
        check "file.in a $kind link to the source: the text stays in file.out" \
            "$(text_bytes "$REFORMATTED")" "$(bytes "$dir/file.out")"
        check_discrepancy_lines "file.in a $kind link to the source" T.PRG
    done
fi

finish
