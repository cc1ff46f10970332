# What README.md and doc/vorn.1 tell a user about the program's behaviour,
# each claim checked against a real headless run: how lines are re-indented,
# what happens inside TEXT, where the marker stands, what the screen marks,
# the exit statuses, the file.in rules and the name rules.
source "$(dirname "$0")/lib.sh"

# reformat TEXT: the output of a run on TEXT (CR LF lines) as lines without
# their CRs and the two end characters, blanks at line ends shown as '_'.
reformat() {
    local dir
    dir=$(scratch)
    printf '%s\n' "$1" | sed 's/$/\r/' >"$dir/T.PRG"
    run "$dir" T
    tr -d '\r\032' <"$dir/T.PRG" | sed 's/ *$//'
}

lines() { printf '%s\n' "$@"; }

# ---- Re-indenting ------------------------------------------------------------------
# A closing keyword with nothing open lowers every later line by one level,
# never left of column 1.
check "a stray closer lowers the lines after it" \
    "$(lines ENDIF 'IF a' y 'IF b' '   z' ENDIF ENDIF w "$MARKER")" \
    "$(reformat "$(lines ENDIF 'IF a' y 'IF b' z ENDIF ENDIF w)")"

# Long '*' lines move to column 1; in TEXT a single leading blank is dropped,
# two or more stay; blanks before CR LF go.
long='* a comment line of forty characters or more, here'
check "long comments, TEXT blanks, trailing blanks" \
    "$(lines "$long" 'IF x' "$long" '   y' '   TEXT' 'one' '  two' '   ENDTEXT' ENDIF)" \
    "$(reformat "$(lines "$long" 'IF x' "  $long" 'y   ' TEXT ' one' '  two' ENDTEXT ENDIF)")"

dir=$(scratch)
printf 'IF x\r\ny   \r\nENDIF\r\n' >"$dir/T.PRG"
run "$dir" T
check "blanks before CR LF are removed" "$(printf '   y\r')" "$(sed -n 2p "$dir/T.PRG")"

# ---- TEXT blocks -----------------------------------------------------------------
# Keywords count inside TEXT: "Do while you can" is a DO WHILE, and the
# ENDTEXT that meets it draws the marker.
dir=$(scratch)
printf 'TEXT\r\nDo while you can\r\nENDTEXT\r\n' >"$dir/T.PRG"
run "$dir" T
check "a DO WHILE inside TEXT is counted" 1 "$(columns "$(row "$log" 9)" 53 53)"
check "the ENDTEXT that meets it holds the marker" \
    "$(printf '   ENDTEXT%s\r' "$MARKER")" \
    "$(sed -n 3p "$dir/T.PRG")"

# ---- The marker --------------------------------------------------------------------
# At the end of the first wrong line, before its line end.
dir=$(scratch)
printf 'IF x\r\nENDDO\r\ny\r\n' >"$dir/T.PRG"
run "$dir" T
check "the marker ends the wrong line, before CR LF" \
    "$(printf 'ENDDO%s\r' "$MARKER")" \
    "$(sed -n 2p "$dir/T.PRG")"

# ---- The marks -------------------------------------------------------------------
# A CASE outside any DO CASE: its mark takes the place of the DO CASEs row's
# Error mark (one ENDCASE more than DO CASEs).
dir=$(scratch)
printf 'CASE x\r\nENDCASE\r\n' >"$dir/T.PRG"
run "$dir" T
check "the CASE mark stands on the DO CASEs row" "<- CASE out of structure" \
    "$(columns "$(row "$log" 13)" 55 78)"
check "no Error mark is left on that row" 0 "$(row "$log" 13 | grep -c Error)"

# ---- Exit statuses -------------------------------------------------------------
# The error number is printed with three digits; the exit status is the number.
dir=$(scratch)
printf 'x\r\n' >"$dir/T.PRG"
mkdir "$dir/file.out"
run "$dir" T
check "a directory file.out: exit status 5" 5 "$rc"
check "... printed as 005" "Runtime error 005 at creating file.out." "$(head -1 "$err")"

# A signal's exit status is 128 plus its number, also for a waiting run.
for signal in TERM:143 HUP:129; do
    dir=$(scratch)
    printf 'x\r\n' >"$dir/T.PRG"
    # Its input stays open until the test ends its writer.
    exec 3< <(exec sleep 30 2>/dev/null)
    writer=$!
    (cd "$dir" && exec "$VORN" T <&3 3<&- >/dev/null 2>&1) &
    pid=$!
    exec 3<&-
    sleep 0.5
    kill -"${signal%%:*}" "$pid"
    wait "$pid" 2>/dev/null
    check "SIG${signal%%:*} while the run waits" "${signal##*:}" $?
    kill "$writer" 2>/dev/null
done

# A missing source is "Cannot assign file", exit 0, never error 2 or 3.
dir=$(scratch)
run "$dir" NOSUCH
check "a missing source: exit 0" 0 "$rc"
check "... Cannot assign file" "Cannot assign file NOSUCH.prg - exiting Vorn." \
    "$(grep -o 'Cannot assign.*Vorn\.' "$log")"

# ---- The headless screen is UTF-8 in any locale -------------------------------------
dir=$(scratch)
printf 'x\r\n' >"$dir/T.PRG"
(cd "$dir" && LC_ALL=C LANG=C "$VORN" T </dev/null >"$dir/.screen")
check "LC_ALL=C: the headless frame is UTF-8" "╔" "$(columns "$(row "$dir/.screen" 2)" 1 1)"

# ---- Names -------------------------------------------------------------------------
# A name longer than 14 characters names no file once cut.
dir=$(scratch)
printf 'x\r\n' >"$dir/ABCDEFGHIJKLMN.PRG"
run "$dir" ABCDEFGHIJKLMN.PRG
check "a name of 18 characters cannot be processed" 1 "$(grep -c 'Cannot assign file' "$log")"
check "... and the file is untouched" "$(printf 'x\r\n')" "$(cat "$dir/ABCDEFGHIJKLMN.PRG")"

# The screen names the file as it is on disk: with invoice.prg there,
# `vorn INVOICE` shows invoice.prg (not INVOICE.prg, which does not exist),
# and the README's next commands work with that spelling.
dir=$(scratch)
printf 'IF x\r\nENDDO\r\n' >"$dir/invoice.prg"
run "$dir" INVOICE
check "File out: names the file on disk" "invoice.prg" "$(at 7 54 67)"
check "Search file names the file on disk" "Discrepancies found as shown. Search file invoice.prg" \
    "$(at 20 14 79)"
check "grep -n '~' on that name finds the marker" 2 "$(grep -n '~' "$dir/invoice.prg" | cut -d: -f1)"
(cd "$dir" && mv file.in invoice.prg)
check "mv file.in under that name undoes the run" "$(printf 'IF x\r\nENDDO\r')" "$(cat "$dir/invoice.prg")"
check "no file of the typed spelling appeared" "" "$(cd "$dir" && ls | grep -v '^invoice.prg$')"

# When the swap did not happen (file.in a directory), the line names the
# source as it was found.
rmdir "$dir/file.in" 2>/dev/null
mkdir "$dir/file.in"
run "$dir" INVOICE
check "no swap: Search file names the source as found" \
    "Discrepancies found as shown. Search file invoice.prg" \
    "$(at 20 14 79)"

# Case twins: the exact spelling when it exists, else the first match in
# byte order (capitals sort first), and only that file is reformatted.
# files on disk | argument | the file reformatted
for entry in "TEST.PRG test.prg|Test|TEST.PRG" "TeST.PRG test.prg|Test|TeST.PRG" \
    "Test.prg TEST.PRG|Test|Test.prg" "test.prg|TEST|test.prg"; do
    IFS='|' read -r files argument taken <<<"$entry"
    dir=$(scratch)
    for f in $files; do printf 'IF x\r\ny\r\nENDIF\r\n' >"$dir/$f"; done
    run "$dir" "$argument"
    for f in $files; do
        expected=$([ "$f" = "$taken" ] && echo reformatted || echo untouched)
        actual=$(cmp -s "$dir/$f" <(printf 'IF x\r\ny\r\nENDIF\r\n') && echo untouched || echo reformatted)
        check "[$files] vorn $argument: $f $expected" "$expected" "$actual"
    done
done

# ---- file.in ---------------------------------------------------------------------
# A second run keeps the first run's output as file.in: the original is gone.
dir=$(scratch)
printf 'IF x\r\ny\r\nENDIF\r\n' >"$dir/T.PRG"
run "$dir" T
cp "$dir/T.PRG" "$dir/.first"
run "$dir" T
check_files "the second run's file.in is the first run's output" "$dir/.first" "$dir/file.in"

# A read-only file.in is deleted and the run succeeds; a directory file.in
# blocks the swap: exit 0, both header fields empty, the source as it was.
dir=$(scratch)
printf 'x\r\n' >"$dir/T.PRG"
printf 'old' >"$dir/file.in"
chmod 444 "$dir/file.in"
run "$dir" T
check "a read-only file.in: the run succeeds" "0 No discrepancies found." \
    "$rc $(columns "$(row "$log" 21)" 21 43)"
check "... and file.in is the source" "$(printf 'x\r\n')" "$(cat "$dir/file.in")"

dir=$(scratch)
printf 'x\r\n' >"$dir/T.PRG"
mkdir "$dir/file.in"
run "$dir" T
check "a directory file.in: exit 0" 0 "$rc"
check "... both header fields empty" "" \
    "$(columns "$(row "$log" 7)" 27 39 | tr -d ' ')$(columns "$(row "$log" 7)" 54 67 | tr -d ' ')"
check "... the source unchanged" "$(printf 'x\r\n')" "$(cat "$dir/T.PRG")"

# A file.in that may not be deleted (a sticky folder, another owner) stops
# the run with error 5 before the swap. Needs root to set the owners up.
if [ "$VORN_E2E_HOST" != posix ]; then
    echo "skipped on $VORN_E2E_HOST: owners and a sticky folder are POSIX's"
elif can_be_nobody; then
    dir=$(scratch)
    chmod 1777 "$dir"
    printf 'x\r\n' >"$dir/T.PRG"
    chown nobody "$dir/T.PRG"
    printf 'old' >"$dir/file.in"
    (cd "$dir" && as_nobody "$VORN" T </dev/null >"$dir/.screen" 2>"$dir/.err")
    check "an undeletable file.in: exit status 5" 5 $?
    check "... Runtime error 005 at deleting file.in." "Runtime error 005 at deleting file.in." \
        "$(head -1 "$dir/.err")"
    check "... the source keeps its name and bytes" "$(printf 'x\r\n')" "$(cat "$dir/T.PRG")"
else
    echo "not root or no setpriv: the undeletable file.in case is skipped"
fi

finish
