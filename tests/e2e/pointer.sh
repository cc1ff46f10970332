# The pointer to the structure marker that a headless run writes to standard
# error, "NAME:LINE: error: structure error at or above this line", followed
# by a note, for an editor's error list: NAME is the file that holds the
# marker when the run ends and LINE its line that holds it, so
# `sed -n LINEp NAME` must show the '~'.
source "$(dirname "$0")/lib.sh"

# check_pointer WHAT DIR NAME LINE: standard error holds the pointer to LINE
# of NAME, followed by its note, and the line the pointer names, of the file
# it names in DIR, holds the marker, as an editor following it finds it.
# Finishing failures, when there are any, come before them; the line of the
# eighth bits after them.
check_pointer() {
    check "$1: exit code 0" 0 "$rc"
    local pointer
    pointer=$(grep ': error: structure error' "$err")
    check "$1: the pointer" "$3:$4: error: structure error at or above this line" "$pointer"
    check "$1: a note after it names the file too" 1 \
        "$(grep -A1 ': error: structure error' "$err" | tail -n 1 | grep -c "^$3:[0-9]*: note: ")"
    local named_file named_line
    named_file=$(printf '%s' "$pointer" | sed -n 's/^\(.*\):[0-9]*: error: structure error at or above this line$/\1/p')
    named_line=$(printf '%s' "$pointer" | sed -n 's/^.*:\([0-9]*\): error: structure error at or above this line$/\1/p')
    check "$1: the line it names holds the marker" 1 \
        "$(sed -n "${named_line:-0}p" "$2/$named_file" 2>/dev/null | grep -cF -- "$MARKER")"
    check "$1: no other line holds a '~'" 1 "$(grep -c '~' "$2/$3")"
}

# check_no_pointer WHAT: nothing on standard error.
check_no_pointer() {
    check "$1: exit code 0" 0 "$rc"
    check "$1: nothing on standard error" "" "$(cat "$err")"
}

# ---- An error in the middle, CR LF and LF line ends ----------------------------------
for ending in $'\r\n' $'\n'; do
    what="line ends $(printf '%q' "$ending")"
    dir=$(scratch)
    printf "* head${ending}DO WHILE .T.${ending}IF x${ending}? 1${ending}ENDDO${ending}ENDIF${ending}? 2${ending}" \
        >"$dir/MID.PRG"
    run "$dir" MID
    check_pointer "$what" "$dir" MID.PRG 5
    check "$what: the marked line is the ENDDO" 1 "$(sed -n 5p "$dir/MID.PRG" | grep -c '^   ENDDO ~')"
done

# ---- Stripped bytes that split a line ------------------------------------------------------
# Byte 138 loses its eighth bit and becomes an LF: the source's second line is
# two lines of the output, so the ENDDO, line 3 of the source, is line 4 of
# the file that holds the marker. The pointer counts the output's lines.
dir=$(scratch)
printf 'x = 1\r\nDO WHILE b\x8aIF a\r\nENDDO\r\nENDIF\r\n' >"$dir/SPLIT.PRG"
run "$dir" SPLIT
check_pointer "split line" "$dir" SPLIT.PRG 4
check "split line: the marked line is the ENDDO" 1 "$(sed -n 4p "$dir/SPLIT.PRG" | grep -c '^   ENDDO ~')"
check "split line: in the source the ENDDO is line 3" ENDDO "$(sed -n 3p "$dir/file.in" | tr -d '\r')"

# Two bytes that split lines before the error and one after it: only those
# before it move the marker's line, two lines past its line in the source.
dir=$(scratch)
printf 'IF a\x8aIF b\x8a? 1\r\nENDDO\r\n? 2\x8a? 3\r\n' >"$dir/SPLITS.PRG"
run "$dir" SPLITS
check_pointer "three split lines" "$dir" SPLITS.PRG 4
check "three split lines: the marked line is the ENDDO" 1 "$(sed -n 4p "$dir/SPLITS.PRG" | grep -c '^ *ENDDO ~')"
check "three split lines: in the source the ENDDO is line 2" ENDDO "$(sed -n 2p "$dir/file.in" | tr -d '\r')"
check "three split lines: the output has the six lines" 6 "$(tr -d '\032' <"$dir/SPLITS.PRG" | wc -l)"

# ---- The marker at the very end of the output ------------------------------------------------
# An unclosed DO WHILE: the marker follows the last line, which after the last
# line break holds only the indentation.
dir=$(scratch)
printf 'DO WHILE x\r\n? 1\r\n? 2\r\n' >"$dir/OPEN.PRG"
run "$dir" OPEN
check_pointer "unclosed DO WHILE" "$dir" OPEN.PRG 4
check "unclosed DO WHILE: the marker ends the text" "$(printf '   %s\x1a\x1a' "$MARKER" | od -c)" \
    "$(sed -n 4p "$dir/OPEN.PRG" | od -c)"

# Without a last line break the marker follows the last line's text.
dir=$(scratch)
printf 'DO WHILE x\r\n? 1' >"$dir/OPEN.PRG"
run "$dir" OPEN
check_pointer "unclosed DO WHILE, no last line break" "$dir" OPEN.PRG 2

# ---- No marker, nothing on standard error -------------------------------------------------------
dir=$(scratch)
cp "$ROOT/examples/CLEAN.PRG" "$dir/"
run "$dir" CLEAN
check_no_pointer "clean source"
check "clean source: no discrepancies" "No discrepancies found." "$(columns "$(row "$log" 21)" 21 43)"

# A '~' in a checked line before the first error withdraws the marker; the
# screen still reports the discrepancy, and the error line says why no marker
# stands there.
dir=$(scratch)
printf "x = '~'\r\nIF x > 1\r\nENDDO\r\n" >"$dir/TILDE.PRG"
run "$dir" TILDE
check "a '~' withdraws the marker: exit code 0" 0 "$rc"
check "a '~' withdraws the marker: the error and its note" \
    "TILDE.PRG:3: error: structure error at or above this line (no marker was written: the ~ on line 1 withdrew it)
TILDE.PRG:2: note: the IF opened here is still open" "$(cat "$err")"
check "a '~' withdraws the marker: discrepancies shown" "Discrepancies found as shown." \
    "$(columns "$(row "$log" 20)" 14 42)"

# Only stripped bits: discrepancies, no marker, and the line of the first.
dir=$(scratch)
printf 'x = 1\r\nx = "\xe9"\r\n' >"$dir/BITS.PRG"
run "$dir" BITS
check "only stripped bits: exit code 0" 0 "$rc"
check "only stripped bits: the line of the byte" \
    "BITS.PRG:2: error: 1 byte with the eighth bit set, on this line" "$(cat "$err")"

# ---- The swap refused: the marker stays in file.out ------------------------------------------------
dir=$(scratch)
printf 'IF x\r\n? 1\r\nENDDO\r\n' >"$dir/REFUSED.PRG"
mkdir "$dir/file.in"
run "$dir" REFUSED
check_pointer "file.in a directory" "$dir" file.out 3
check "file.in a directory: the source keeps its name and bytes" \
    "$(printf 'IF x\r\n? 1\r\nENDDO\r\n' | od -c)" "$(od -c <"$dir/REFUSED.PRG")"

# The file-name abort leaves the reformatted text in file.out too.
dir=$(scratch)
printf 'IF x\r\nENDDO\r\n' >"$dir/T.TXT"
run_input=$'\nq' run "$dir" T.TXT
check_pointer "file-name abort" "$dir" file.out 2

# ---- A source in another directory --------------------------------------------------------------------
# The name is the path as given, so the pointer is relative to the working
# directory, as the editor that started the run sees it.
dir=$(scratch)
mkdir "$dir/sub"
printf 'IF x\r\nENDDO\r\n' >"$dir/sub/S.PRG"
run "$dir" sub/S.PRG
check_pointer "source in a subdirectory" "$dir" sub/S.PRG 2

finish
