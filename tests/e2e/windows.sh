# What the Windows build does in its own way, run under wine: device names
# are no sources, the source keeps the spelling its folder stores after the
# swap, and Ctrl-C (SIGINT to wine, which Windows programs see as the
# console's Ctrl-C event) ends the run as a break with the source whole; and
# runs in one folder take turns on its lock; and the ZIP holds vorn.exe and
# the manual as text. Names: '\\' and a drive separate a name's parts as '/'
# does, a name ending in a blank or a dot names no file (Windows would drop
# them and find another), a short name is taken for the long name it stands
# for, and a read-only source becomes a read-only file.in.
source "$(dirname "$0")/lib.sh"
windows_only "device names, stored spellings and console events are Windows' own"

OTHER=$'* another program\r\n'
wine=${VORN_WINE_LAUNCHER:-/usr/lib/wine/wine64}

# ---- Device names -------------------------------------------------------------
# NUL, CON, AUX and COM1 name devices in every folder, with any extension;
# only a disk file is a source, so each gets the ordinary failure path.
for name in NUL CON aux COM1 NUL.PRG; do
    dir=$(scratch)
    log=$(scratch)/log
    (cd "$dir" && "$VORN" "$name" </dev/null >"$log" 2>/dev/null)
    check "$name: exit code 0" 0 $?
    expected=$name
    [ "${name#*.}" = "$name" ] && expected=$name.prg
    check "$name: cannot assign" 1 "$(grep -c -F "Cannot assign file $expected - exiting Vorn." "$log")"
    check "$name: nothing made" "" "$(ls -A "$dir")"
done

# ---- The stored spelling ---------------------------------------------------------
# The argument TEST finds Test.Prg; the reformatted text takes the spelling
# the folder keeps, not the one the argument gave.
dir=$(scratch)
printf '%s' "$SOURCE" >"$dir/Test.Prg"
(cd "$dir" && "$VORN" TEST </dev/null >log 2>err)
check "Test.Prg: exit code 0" 0 $?
check "Test.Prg: the names after the swap" "Test.Prg err file.in log" "$(cd "$dir" && ls | tr '\n' ' ' | sed 's/ $//')"
check "Test.Prg: the source is file.in" "$(printf '%s' "$SOURCE" | od -c)" "$(od -c <"$dir/file.in")"
check "Test.Prg: the reformatted text" "$(printf 'IF x\r\n   y\r\nENDIF\r\n\x1a\x1a' | od -c)" \
    "$(od -c <"$dir/Test.Prg")"

# ---- Folders and drives -------------------------------------------------------------
# "sub\\T.PRG" is the T.PRG of sub, as sub/T.PRG is on POSIX: it is swapped
# there, with file.in in the working folder, and the working folder's own
# T.PRG is never touched. The folder's spelling of the name is kept.
for case in 'sub\T.PRG|sub\T.PRG' 'SUB\t|SUB\T.PRG'; do
    given=${case%|*}
    shown=${case#*|}
    dir=$(scratch)
    mkdir "$dir/sub"
    printf '%s' "$SOURCE" >"$dir/sub/T.PRG"
    printf '%s' "$OTHER" >"$dir/T.PRG"
    run "$dir" "$given"
    check "$given: exit code 0" 0 "$rc"
    check "$given: reformatted in its folder" "$(text_bytes "$REFORMATTED")" "$(bytes "$dir/sub/T.PRG")"
    check "$given: the source is file.in in the working folder" "$(text_bytes "$SOURCE")" \
        "$(bytes "$dir/file.in")"
    check "$given: .\\T.PRG untouched" "$(text_bytes "$OTHER")" "$(bytes "$dir/T.PRG")"
    check "$given: the names" "./T.PRG ./file.in ./sub ./sub/T.PRG " "$(listing "$dir")"
    check "$given: the header fields" "file.in|$shown" "$(header_fields)"
done

# A drive of its own (a wine drive letter on a scratch folder): "V:\\T.PRG"
# is the T.PRG at the drive's top and "V:T.PRG" the one in the drive's
# current folder, the working folder when that is on the drive. Each is the
# file it names, never another T.PRG.
letter=
dosdevices=${WINEPREFIX:?the drive letters of wine are in its prefix}/dosdevices
for candidate in v w x y; do
    if [ ! -e "$dosdevices/$candidate:" ] && [ ! -L "$dosdevices/$candidate:" ]; then
        letter=$candidate
        break
    fi
done
if [ -z "$letter" ]; then
    fail "no free drive letter in $dosdevices"
else
    drive=$(scratch)
    drive_link=$dosdevices/$letter:
    ln -s "$drive" "$drive_link"
    at_exit 'rm -f "$drive_link"'
    D=$(printf '%s' "$letter" | tr a-z A-Z):
    mkdir "$drive/work"
    # The working folder on the drive.
    printf '%s' "$SOURCE" >"$drive/T.PRG"
    printf '%s' "$OTHER" >"$drive/work/T.PRG"
    run "$drive/work" "$D\\T.PRG"
    check "$D\\T.PRG: exit code 0" 0 "$rc"
    check "$D\\T.PRG: reformatted at the drive's top" "$(text_bytes "$REFORMATTED")" "$(bytes "$drive/T.PRG")"
    check "$D\\T.PRG: the source is file.in in the working folder" "$(text_bytes "$SOURCE")" \
        "$(bytes "$drive/work/file.in")"
    check "$D\\T.PRG: .\\T.PRG untouched" "$(text_bytes "$OTHER")" "$(bytes "$drive/work/T.PRG")"
    check "$D\\T.PRG: the header fields" "file.in|$D\\T.PRG" "$(header_fields)"
    rm "$drive/work/file.in"
    printf '%s' "$OTHER" >"$drive/T.PRG"
    printf '%s' "$SOURCE" >"$drive/work/T.PRG"
    run "$drive/work" "${D}T.PRG"
    check "${D}T.PRG in the working folder: exit code 0" 0 "$rc"
    check "${D}T.PRG in the working folder: reformatted" "$(text_bytes "$REFORMATTED")" \
        "$(bytes "$drive/work/T.PRG")"
    check "${D}T.PRG in the working folder: the source is file.in" "$(text_bytes "$SOURCE")" \
        "$(bytes "$drive/work/file.in")"
    check "${D}T.PRG in the working folder: the drive's top untouched" "$(text_bytes "$OTHER")" \
        "$(bytes "$drive/T.PRG")"
    # The working folder on another drive: the drive's current folder is its
    # top. The check reads that file (its structure error gives 1; the clean
    # T.PRG of the working folder would give 0). A run swaps it, or refuses
    # as for a file on another volume (wine gives each drive letter a volume
    # of its own), but never touches the working folder's T.PRG or leaves
    # file.in as a second name.
    rm -f "$drive/work/"*
    printf 'IF x\r\n' >"$drive/T.PRG"
    dir=$(scratch)
    printf '%s' "$OTHER" >"$dir/T.PRG"
    run "$dir" --check "${D}T.PRG"
    check "${D}T.PRG from another drive: the check reads the drive's file" 1 "$rc"
    printf '%s' "$SOURCE" >"$drive/T.PRG"
    run "$dir" "${D}T.PRG"
    check "${D}T.PRG from another drive: exit code 0" 0 "$rc"
    check "${D}T.PRG from another drive: .\\T.PRG untouched" "$(text_bytes "$OTHER")" "$(bytes "$dir/T.PRG")"
    if [ "$(bytes "$drive/T.PRG")" = "$(text_bytes "$SOURCE")" ]; then
        check "${D}T.PRG from another drive, refused: no file.in" none "$(bytes "$dir/file.in")"
        check "${D}T.PRG from another drive, refused: the text in file.out" \
            "$(text_bytes "$REFORMATTED")" "$(bytes "$dir/file.out")"
    else
        check "${D}T.PRG from another drive, swapped: reformatted" "$(text_bytes "$REFORMATTED")" \
            "$(bytes "$drive/T.PRG")"
        check "${D}T.PRG from another drive, swapped: the source is file.in" "$(text_bytes "$SOURCE")" \
            "$(bytes "$dir/file.in")"
    fi
    rm -f "$drive_link"
fi

# ---- Names that Windows would read as others -------------------------------------------
# Windows drops a blank or a dot at the end of a name: "TEST.PRG " and
# "TEST.PRG." would open TEST.PRG. As on POSIX, where such a name finds no
# file, they cannot be assigned, and nothing is made or changed.
for given in 'TEST.PRG ' 'TEST.PRG.' 'test.prg.' 'TEST.PRG. .' 'sub.\TEST.PRG' 'sub \TEST.PRG'; do
    dir=$(scratch)
    mkdir "$dir/sub"
    printf '%s' "$SOURCE" >"$dir/TEST.PRG"
    printf '%s' "$SOURCE" >"$dir/sub/TEST.PRG"
    run "$dir" "$given"
    check "\"$given\": exit code 0" 0 "$rc"
    check "\"$given\": cannot assign" 1 "$(grep -c -F "Cannot assign file $given - exiting Vorn." "$log")"
    check "\"$given\": nothing made" "./TEST.PRG ./sub ./sub/TEST.PRG " "$(listing "$dir")"
    check "\"$given\": TEST.PRG untouched" "$(text_bytes "$SOURCE")" "$(bytes "$dir/TEST.PRG")"
    check "\"$given\": sub\\TEST.PRG untouched" "$(text_bytes "$SOURCE")" "$(bytes "$dir/sub/TEST.PRG")"
done

# ---- Short names ---------------------------------------------------------------------------
# A short name (8.3, as dir /x shows it) finds the file of its long name, and
# the run takes the long name: one over 14 characters cannot be assigned,
# one of 14 is reformatted under its long name.
dir=$(scratch)
printf '%s' "$SOURCE" >"$dir/CUSTOMERREPORT.PRG"
printf '%s' "$SOURCE" >"$dir/LONGNAME12.PRG"
# short_name LONG: the short name dir /x shows for the file LONG in $dir.
short_name() {
    (cd "$dir" && "$wine" cmd /c "dir /x $1" 2>/dev/null) | tr -d '\r' |
        awk -v long="$1" '$NF == long && $(NF-1) ~ /~/ { print $(NF-1) }'
}
short_long=$(short_name CUSTOMERREPORT.PRG)
short_14=$(short_name LONGNAME12.PRG)
if [ -z "$short_long" ] || [ -z "$short_14" ]; then
    echo "skipped: wine shows no short names here"
else
    run "$dir" "$short_long"
    check "$short_long: exit code 0" 0 "$rc"
    check "$short_long: the long name is over 14 characters" 1 \
        "$(grep -c -F "Cannot assign file $short_long - exiting Vorn." "$log")"
    check "$short_long: nothing made" "./CUSTOMERREPORT.PRG ./LONGNAME12.PRG " "$(listing "$dir")"
    check "$short_long: untouched" "$(text_bytes "$SOURCE")" "$(bytes "$dir/CUSTOMERREPORT.PRG")"
    run "$dir" "$short_14"
    check "$short_14: exit code 0" 0 "$rc"
    check "$short_14: reformatted under its long name" "$(text_bytes "$REFORMATTED")" \
        "$(bytes "$dir/LONGNAME12.PRG")"
    check "$short_14: the source is file.in" "$(text_bytes "$SOURCE")" "$(bytes "$dir/file.in")"
    check "$short_14: the names" "./CUSTOMERREPORT.PRG ./LONGNAME12.PRG ./file.in " "$(listing "$dir")"
    check "$short_14: the header fields" "file.in|LONGNAME12.PRG" "$(header_fields)"
fi

# ---- A read-only source ----------------------------------------------------------------------
# The read-only attribute, which wine keeps as the file's write permission
# bits (attrib +r and chmod a-w are the same): Windows refuses to replace a
# read-only file, so the run takes the attribute off for the swap and puts
# it back on the source, which is file.in then. The reformatted text is
# writable.
for how in 'attrib +r' 'chmod a-w'; do
    dir=$(scratch)
    printf '%s' "$SOURCE" >"$dir/T.PRG"
    if [ "$how" = 'chmod a-w' ]; then
        chmod a-w "$dir/T.PRG"
    else
        (cd "$dir" && "$wine" cmd /c 'attrib +r T.PRG' >/dev/null 2>&1)
    fi
    check "$how: the source read-only" -r--r--r-- "$(stat -c %A "$dir/T.PRG")"
    run "$dir" T
    check "$how: exit code 0" 0 "$rc"
    check "$how: reformatted" "$(text_bytes "$REFORMATTED")" "$(bytes "$dir/T.PRG")"
    check "$how: the reformatted text writable" -rw- "$(stat -c %A "$dir/T.PRG" | cut -c1-4)"
    check "$how: the source is file.in" "$(text_bytes "$SOURCE")" "$(bytes "$dir/file.in")"
    check "$how: file.in read-only" -r--r--r-- "$(stat -c %A "$dir/file.in")"
    check "$how: the names" "./T.PRG ./file.in " "$(listing "$dir")"
done

# ---- Ctrl-C ------------------------------------------------------------------------
# At the intro's key wait, on a keyboard that is a FIFO the test holds open
# (so no end of input comes): the break ends the run with 255 and ^C on the
# screen; nothing is made or renamed. The wrapper execs wine, which becomes
# the Windows process itself: $! is the process the signal is for.
dir=$(scratch)
printf '%s' "$SOURCE" >"$dir/T.PRG"
keys=$(scratch)/keys
mkfifo "$keys"
exec 7<>"$keys"
log=$(scratch)/log
(cd "$dir" && exec "$VORN" T <"$keys" >"$log" 2>/dev/null) &
pid=$!
sleep 5 # wine's start and the intro, also on a busy machine: the run waits for a key by then
kill -INT "$pid"
wait "$pid"
check "Ctrl-C: exit code 255" 255 $?
exec 7>&-
check "Ctrl-C: ^C shown" 1 "$(grep -c -F '^C' "$log")"
check "Ctrl-C: the source whole" "$(printf '%s' "$SOURCE" | od -c)" "$(od -c <"$dir/T.PRG")"
check "Ctrl-C: nothing made" "T.PRG" "$(ls -A "$dir")"

# ---- Runs in one folder ---------------------------------------------------------------
# Runs started together in one folder take turns on its lock (a mutex of the
# folder), so each writes its own file.out and swaps it in whole. A source of
# 18 MiB (the clean sample doubled 14 times) makes the runs overlap.
dir=$(scratch)
cp "$ROOT/examples/CLEAN.PRG" "$dir/base"
for _ in $(seq 14); do cat "$dir/base" "$dir/base" >"$dir/twice" && mv "$dir/twice" "$dir/base"; done
reference=$(scratch)
cp "$dir/base" "$reference/R.PRG"
(cd "$reference" && "$VORN" R </dev/null >/dev/null 2>&1)
runs=8
for i in $(seq $runs); do cp "$dir/base" "$dir/S$i.PRG"; done
rm "$dir/base"
for i in $(seq $runs); do
    (cd "$dir" && "$VORN" "S$i" </dev/null >/dev/null 2>"../err.$i"; echo $? >"../rc.$i") &
done
wait
for i in $(seq $runs); do
    check "run $i of $runs in one folder: exit code 0" 0 "$(cat "$dir/../rc.$i")"
    # A run that found the folder locked says that it waits, and nothing else.
    check "run $i of $runs in one folder: nothing on standard error but the wait" "" \
        "$(grep -v -x -F 'Waiting for another run of Vorn in this folder to finish its files...' \
            "$dir/../err.$i")"
    check_files "run $i of $runs in one folder: its source reformatted" "$reference/R.PRG" "$dir/S$i.PRG"
done
check "runs in one folder: no file.out left" "" "$(ls "$dir" | grep -v '^S[0-9]*\.PRG$' | grep -v '^file\.in$')"

# ---- The ZIP ---------------------------------------------------------------------------
# cpack of the build under test: a folder with vorn.exe and the manual as
# text, and the vorn.exe from it works.
build=$(dirname "$VORN")
package=$(scratch)
(cd "$package" && cpack --config "$build/CPackConfig.cmake" >/dev/null 2>&1)
zip=$package/vorn-$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")-windows-x86_64.zip
check "ZIP: made" yes "$([ -f "$zip" ] && echo yes)"
listing=$(python3 -c 'import sys, zipfile; print(" ".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip" 2>&1)
folder=$(basename "$zip" .zip)
check "ZIP: vorn.exe, vorn.txt and the license in one folder" \
    "$folder/LICENSE.txt $folder/vorn.exe $folder/vorn.txt" "$listing"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$package" 2>/dev/null
manual=$package/$folder/vorn.txt
check "ZIP: the manual has its sections" 1 "$(grep -c '^EXIT STATUS' "$manual")"
check "ZIP: the manual is plain ASCII, no overstrikes" 0 \
    "$(LC_ALL=C tr -d '\r\n\040-\176' <"$manual" | wc -c)"
check "ZIP: every line of the manual ends in CR LF" 0 "$(grep -c -v $'\r$' "$manual")"
dir=$(scratch)
cp "$ROOT/examples/TEST.PRG" "$dir/"
(cd "$dir" && "${VORN_WINE_LAUNCHER:-/usr/lib/wine/wine64}" "$package/$folder/vorn.exe" TEST </dev/null >log 2>/dev/null)
check "ZIP: its vorn.exe runs" 0 $?
check_files "ZIP: its vorn.exe reformats the sample" "$ROOT/tests/e2e/expected/TEST.out" "$dir/TEST.PRG"

finish
