# Runs of the built program with standard input and output not a terminal, as
# scripts and CI run it.
source "$(dirname "$0")/lib.sh"

# ---- The shipped sample -----------------------------------------------------
dir=$(scratch)
cp "$ROOT/examples/TEST.PRG" "$dir/"
(cd "$dir" && "$VORN" TEST </dev/null >log 2>err)
check "sample run exits 0" 0 $?
check "the screen is 25 lines" 25 "$(wc -l <"$dir/log")"
check_files "the final screen" "$ROOT/tests/e2e/expected/TEST.screen" "$dir/log"
check_files "the source is kept as file.in" "$ROOT/examples/TEST.PRG" "$dir/file.in"
check_files "the source is replaced by the reformatted text" \
    "$ROOT/tests/e2e/expected/TEST.out" "$dir/TEST.PRG"
check "no file.out is left" "" "$(cd "$dir" && ls file.out 2>/dev/null)"
# The sample has a structure error and a damaged byte: standard error holds
# the pointer to the line of the marker, its note, and the byte's line.
pointer_line=$(sed -n 's/^TEST\.PRG:\([0-9]*\): error: structure error at or above this line$/\1/p' "$dir/err")
check "standard error: three lines" 3 "$(wc -l <"$dir/err")"
check "standard error: the pointer names the line of the marker" 1 \
    "$(sed -n "${pointer_line:-0}p" "$dir/TEST.PRG" 2>/dev/null | grep -cF '~ <---- Structure error')"

# ---- Running on its own output gives the same text ---------------------------
cp "$dir/TEST.PRG" "$dir/first"
(cd "$dir" && "$VORN" TEST </dev/null >/dev/null)
check_files "a second run changes nothing" "$dir/first" "$dir/TEST.PRG"
check_files "the second run keeps the first output as file.in" "$dir/first" "$dir/file.in"

# An unclosed structure puts the marker at the very end; that too comes back.
dir=$(scratch)
printf 'DO WHILE x\r\n  IF y\r\n    ? 1\r\n  ENDIF\r\n' >"$dir/OPEN.PRG"
(cd "$dir" && "$VORN" OPEN </dev/null >/dev/null && cp OPEN.PRG first && "$VORN" OPEN </dev/null >/dev/null)
check_files "marker at the end survives a second run" "$dir/first" "$dir/OPEN.PRG"
check "the marker stands before the two end characters" \
    "$(printf '   %s\x1a\x1a' "$MARKER" | od -c)" \
    "$(tail -c 53 "$dir/OPEN.PRG" | od -c)"

# ---- A missing source ----------------------------------------------------------
dir=$(scratch)
echo keep >"$dir/file.out"
log=$(scratch)/log
before=$(cd "$dir" && ls -la --time-style=full-iso)
(cd "$dir" && "$VORN" NAME </dev/null >"$log")
check "missing source exits 0" 0 $?
check "row 10 names the file" "Cannot assign file NAME.prg - exiting Vorn." \
    "$(columns "$(row "$log" 10)" 14 80)"
check "nothing else on the screen" 1 "$(grep -c . "$log")"
check "the directory is unchanged" "$before" "$(cd "$dir" && ls -la --time-style=full-iso)"

# ---- Keys from standard input ------------------------------------------------------
# The intro waits for a line; text typed before Enter is echoed and then dropped.
dir=$(scratch)
printf 'x\r\n' >"$dir/K.PRG"
(cd "$dir" && printf 'typed ahead\n' | "$VORN" K >log)
check "a typed line ends the intro" 0 $?
check "the run went on to the end" "No discrepancies found." \
    "$(columns "$(row "$dir/log" 21)" 21 43)"

# ---- The file-name abort waits for a key other than '~' -----------------------------
dir=$(scratch)
printf 'x\r\n' >"$dir/T.TXT"
(cd "$dir" && printf '\n~~q' | "$VORN" T.TXT >log)
check "file-name abort exits 0" 0 $?
check "abort message" "Filename corruption - abort" "$(columns "$(row "$dir/log" 22)" 21 47)"
check "source untouched on abort" "$(printf 'x\r\n')" "$(cat "$dir/T.TXT")"
check "file.out keeps what was written" "$(printf 'x\r\n' | od -c)" "$(od -c <"$dir/file.out")"

# ---- A source that file.out would empty ---------------------------------------------------
# The output file is never created over the open source.
dir=$(scratch)
printf 'IF x\r\nENDIF\r\n' >"$dir/file.out"
(cd "$dir" && "$VORN" file.out </dev/null >log 2>err)
check "file.out as the source: access denied" 5 $?
check "file.out as the source: reported" 1 "$(grep -c 'Runtime error 005 at creating file.out.' "$dir/err")"
check "file.out as the source: its bytes are kept" "$(printf 'IF x\r\nENDIF\r\n' | od -c)" "$(od -c <"$dir/file.out")"

# FILE.OUT is another name where case counts: file.out is made beside it, and
# the name test (OUT is no PRG) stops the run before anything is renamed.
if on_posix "FILE.OUT and file.out are one name where case does not count"; then
    dir=$(scratch)
    printf 'IF x\r\nENDIF\r\n' >"$dir/FILE.OUT"
    (cd "$dir" && "$VORN" FILE.OUT </dev/null >log 2>err)
    check "FILE.OUT as the source: the run ends normally" 0 $?
    check "FILE.OUT as the source: the name test stops it" "Filename corruption - abort" \
        "$(columns "$(row "$dir/log" 22)" 21 47)"
    check "FILE.OUT as the source: its bytes are kept" "$(printf 'IF x\r\nENDIF\r\n' | od -c)" "$(od -c <"$dir/FILE.OUT")"
    check "FILE.OUT as the source: the text in a file.out of its own" \
        "$(printf 'IF x\r\nENDIF\r\n' | od -c)" "$(od -c <"$dir/file.out")"
else
    # Where case does not count, FILE.OUT is file.out: refused as above.
    dir=$(scratch)
    printf 'IF x\r\nENDIF\r\n' >"$dir/FILE.OUT"
    (cd "$dir" && "$VORN" FILE.OUT </dev/null >log 2>err)
    check "FILE.OUT is file.out: access denied" 5 $?
    check "FILE.OUT is file.out: its bytes are kept" "$(printf 'IF x\r\nENDIF\r\n' | od -c)" \
        "$(od -c <"$dir/FILE.OUT")"
fi

# ---- A source that is file.in itself ---------------------------------------------------------
# Reached through a path whose first '.' passes the name test. Deleting the
# old file.in would delete the source; it stays, and both renames fail.
dir=$(scratch)
mkdir "$dir/a.p"
printf 'IF x\r\nENDIF\r\n' >"$dir/file.in"
(cd "$dir" && "$VORN" a.p/../file.in </dev/null >log 2>err)
check "file.in as the source: the run ends normally" 0 $?
check "file.in as the source: its bytes are kept" "$(printf 'IF x\r\nENDIF\r\n' | od -c)" "$(od -c <"$dir/file.in")"
check "file.in as the source: the reformatted text stays in file.out" \
    "$(printf 'IF x\r\nENDIF\r\n\x1a\x1a' | od -c)" "$(od -c <"$dir/file.out")"
check "file.in as the source: discrepancies reported" "Discrepancies found as shown." \
    "$(columns "$(row "$dir/log" 20)" 14 42)"

# ---- The Runtime error line on standard error in every headless run ------------------------
# Also when standard output is a terminal: a check (headless on a terminal
# too) and a run with TERM=dumb. A line past 64 MiB is runtime error 8.
if on_posix "a pseudo-terminal is a POSIX terminal" && command -v script >/dev/null; then
    dir=$(scratch)
    head -c $((64 * 1024 * 1024 + 10)) /dev/zero | tr '\0' 'x' >"$dir/L.PRG"
    for how in "--check L|xterm" "L|dumb"; do
        IFS='|' read -r args term <<<"$how"
        rm -f "$dir/err" "$dir/rc"
        (cd "$dir" && TERM=$term timeout 60 script -q -e -c \
            "'$VORN' $args </dev/null 2>err; echo \$? >rc" /dev/null >/dev/null </dev/null)
        check "$args at a terminal, TERM=$term: exit status 8" 8 "$(cat "$dir/rc" 2>/dev/null)"
        check "$args at a terminal, TERM=$term: the runtime error on standard error" \
            "Runtime error 008 at reading L.PRG." "$(cat "$dir/err" 2>/dev/null)"
    done
fi

finish
