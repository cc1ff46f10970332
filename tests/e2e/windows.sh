# What the Windows build does in its own way, run under wine: device names
# are no sources, the source keeps the spelling its folder stores after the
# swap, and Ctrl-C (SIGINT to wine, which Windows programs see as the
# console's Ctrl-C event) ends the run as a break with the source whole; and
# runs in one folder take turns on its lock; and the ZIP holds vorn.exe and
# the manual as text.
source "$(dirname "$0")/lib.sh"
windows_only "device names, stored spellings and console events are Windows' own"

SOURCE=$'IF x\r\ny\r\nENDIF\r\n'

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
    check "run $i of $runs in one folder: nothing on standard error" "" "$(cat "$dir/../err.$i")"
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
check "ZIP: vorn.exe and vorn.txt in one folder" "$folder/vorn.exe $folder/vorn.txt" "$listing"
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
