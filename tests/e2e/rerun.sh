# Runs of the built program on its own output: the old marker is taken out
# where the last run wrote it and written there again, so the output comes
# back byte for byte, whatever the line ends; a '~' of the program's own stays.
source "$(dirname "$0")/lib.sh"

# reformat DIR: a headless run on DIR/P.PRG, which it replaces.
reformat() {
    (cd "$1" && "$VORN" P </dev/null >/dev/null 2>&1)
    check "$what: the run exits 0" 0 $?
}

# check_rerun WHAT SOURCE_FILE KEPT: runs on the source, then on the output, and
# once more on the output without its two end characters; every run must give
# the first one's output, which is kept as $SCRATCH_ROOT/KEPT.
check_rerun() {
    what=$1
    local dir
    dir=$(scratch)
    cp "$2" "$dir/P.PRG"
    reformat "$dir"
    cp "$dir/P.PRG" "$dir/first"
    check "$what: the marker is written once" 1 "$(grep -c '~ <---- Structure error' "$dir/first")"
    reformat "$dir"
    check_files "$what: a second run gives the same bytes" "$dir/first" "$dir/P.PRG"
    head -c -2 "$dir/first" >"$dir/P.PRG"
    reformat "$dir"
    check_files "$what: a run without the two end characters too" "$dir/first" "$dir/P.PRG"
    cp "$dir/first" "$SCRATCH_ROOT/$3"
}

# A broken program: the ENDDO meets the open IF. Its last lines hold a '~'
# with a '<' two characters later, after the error, where they keep the
# marker in place.
src=$(scratch)
printf '%s\n' 'DO WHILE .T.' 'IF x > 1' '? x' 'ENDDO' 'cOps := "+-*/%#=~^<>$!"' \
    "? 'a~b<c'" 'ENDIF' >"$src/lf.prg"
sed 's/$/\r/' "$src/lf.prg" >"$src/crlf.prg"

check_rerun "LF only" "$src/lf.prg" lf.out
check "LF only: the marker stands before the lone LF" \
    "   ENDDO$MARKER" "$(sed -n 4p "$SCRATCH_ROOT/lf.out")"
check "LF only: the ~^< string survives" 1 \
    "$(grep -cxF '   cOps := "+-*/%#=~^<>$!"' "$SCRATCH_ROOT/lf.out")"
check "LF only: no CR is written" 0 "$(tr -cd '\r' <"$SCRATCH_ROOT/lf.out" | wc -c)"

check_rerun "CR LF" "$src/crlf.prg" crlf.out
check "CR LF: the marker stands before the CR" \
    "$(printf '   ENDDO%s\r' "$MARKER")" \
    "$(sed -n 4p "$SCRATCH_ROOT/crlf.out")"
# The program has no blanks at its line ends, so the two outputs differ in
# their CRs only.
tr -d '\r' <"$SCRATCH_ROOT/crlf.out" >"$SCRATCH_ROOT/crlf-without-cr.out"
check_files "CR LF: the same output as LF only but for the CRs" "$SCRATCH_ROOT/lf.out" \
    "$SCRATCH_ROOT/crlf-without-cr.out"

# The last line without a line end gets the marker after its text; a
# structure left open gets it at the very end, after the indentation written
# for the last, empty line.
printf 'IF x\nENDDO' >"$src/no-end.prg"
check_rerun "no line end at the end" "$src/no-end.prg" no-end.out
printf 'DO WHILE x\n  IF y\n  ENDIF\n' >"$src/open.prg"
check_rerun "marker at the very end" "$src/open.prg" open.out
check "marker at the very end: after the indentation" \
    "$(printf '\n   %s\x1a\x1a' "$MARKER" | od -c)" \
    "$(tail -c 54 "$SCRATCH_ROOT/open.out" | od -c)"

finish
