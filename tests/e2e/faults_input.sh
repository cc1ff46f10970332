# Bad input for the built program: empty, only the end character, NUL bytes,
# random binary data, a 10 MiB line, deep nesting, 100,000 closers without
# openers, counts past 16 bits. Every run must end normally with the source's
# bytes whole in file.in, and the reformatted text must hold every byte of
# the source that was read (eighth bits stripped), with only blanks and at
# most one structure marker added.
source "$(dirname "$0")/lib.sh"

run_seconds=300

# new_case NAME: a scratch directory ($dir) for the source $dir/NAME.PRG.
new_case() {
    local outer
    outer=$(scratch)
    mkdir "$outer/run"
    dir=$outer/run
    src=$dir/$1.PRG
}

# The pointer a run writes to standard error when the output in $src holds
# the marker: the file's name and the number of the line that holds it.
pointer_to_marker() {
    local line
    line=$(grep -a -n -F -m1 -- "$MARKER" "$src" | cut -d: -f1)
    [ -z "$line" ] || printf '%s:%s: error: structure error at or above this line' "$(basename "$src")" "$line"
}

# check_kept WHAT: the run ended normally, file.in holds the source (saved in
# $dir/../original before the run), and the source's name bears the output.
check_kept() {
    check "$1: exit code 0" 0 "$rc"
    check_files "$1: the source is file.in" "$dir/../original" "$dir/file.in"
    check "$1: the pointer to the marker on standard error" "$(pointer_to_marker)" \
        "$(grep -a ': error: structure error' "$err")"
    check "$1: nothing else there but its note and the eighth bits" "" \
        "$(grep -a -v -e ': error: structure error' -e ': note: ' -e ': error: [0-9]* bytes\? with the eighth bit set' "$err" | head -c 300)"
    check "$1: the output ends with two characters 26" "032 032" \
        "$(tail -c 2 "$src" | od -An -to1 | tr -s ' ' | sed 's/^ //')"
}

# check_no_byte_lost WHAT: the output without its two end characters, every
# blank and the one structure marker equals the source with eighth bits
# stripped, cut before its first character 26 and without its blanks.
# Only for sources without a '~' (the reader removes old markers).
check_no_byte_lost() {
    local want got
    want=$dir/../want
    got=$dir/../got
    LC_ALL=C tr '\200-\377' '\000-\177' <"$dir/../original" |
        perl -0777 -pe 's/\x1a.*//s; tr/ //d' >"$want"
    head -c -2 "$src" | perl -0777 -pe 'tr/ //d; s/\Q'"${MARKER// /}"'\E//' >"$got"
    check_files "$1: every byte read is in the output, none added" "$want" "$got"
    rm -f "$want" "$got"
}

# start NAME: saves the source for the checks and runs.
start() {
    cp "$src" "$dir/../original"
    run "$dir" "$1"
}

# ---- An empty file, and a file that is only the character 26 ---------------------
for content in empty eof; do
    new_case E
    if [ $content = eof ]; then printf '\x1a' >"$src"; else : >"$src"; fi
    start E
    check_kept "$content source"
    check "$content source: the output is the two end characters" "032 032" \
        "$(od -An -to1 "$src" | tr -s ' ' | sed 's/^ //')"
    check "$content source: no discrepancies" "No discrepancies found." "$(at 21 21 79)"
done

# ---- NUL bytes ------------------------------------------------------------------------
new_case Z
printf 'IF x\0y\r\n\0\0\0\r\nENDIF\0\r\n' >"$src"
head -c 5000 /dev/zero >>"$src"
start Z
check_kept "NUL bytes"
check "NUL bytes: the output" "$( (printf 'IF x\0y\r\n   \0\0\0\r\nENDIF\0\r\n'; head -c 5000 /dev/zero; printf '\x1a\x1a') | od -An -c)" \
    "$(od -An -c "$src")"
check "NUL bytes: IF and ENDIF counted" "1|1" "$(at 11 53 60)|$(at 12 53 60)"
check "NUL bytes: no discrepancies" "No discrepancies found." "$(at 21 21 79)"

# ---- Random binary data ------------------------------------------------------------------
# Kept when a check fails, so that the failure can be repeated.
keep_on_failure() {
    if [ "$failures" -gt "$1" ]; then
        local kept
        kept=$(mktemp "${TMPDIR:-/tmp}/vorn-random-input.XXXXXX")
        cp "$dir/../original" "$kept"
        echo "  the input is kept in $kept" >&2
    fi
}

# As it comes: it holds '~', bytes 26 and 154 that end the input early, and
# everything else.
for n in 1 2 3; do
    new_case R
    head -c 65536 /dev/urandom >"$src"
    before=$failures
    start R
    check_kept "random bytes $n"
    keep_on_failure "$before"
done

# Without the bytes that end the input or stand for '~', so that a whole MiB is
# read and every byte can be followed; half of its bytes have the eighth bit.
new_case B
head -c 1200000 /dev/urandom | LC_ALL=C tr -d '\032\232\176\376' | head -c 1048576 >"$src"
before=$failures
start B
check_kept "random MiB"
check_no_byte_lost "random MiB"
# A figure of four digits and more pushes the mark to the column after it.
stripped=$(LC_ALL=C tr -d '\000-\177' <"$dir/../original" | wc -c)
check "random MiB: the stripped count" "$stripped" "$(at 17 53 $((52 + ${#stripped})))"
check "random MiB: bits-stripped mark right after it" "<----- Bits stripped" \
    "$(at 17 $((53 + ${#stripped})) $((72 + ${#stripped})))"
keep_on_failure "$before"

# ---- A 10 MiB line ------------------------------------------------------------------------
# One line of 10 MiB with blanks inside, then a closing ENDIF: an IF at the
# start of it still counts, and the line comes out whole.
new_case L
{ printf 'IF '; perl -e 'print "abc de,fg." x 1048575'; printf 'xyzzy\r\nENDIF\r\n'; } >"$src"
start L
check_kept "10 MiB line"
check "10 MiB line: 10 MiB" 10485760 "$(head -1 "$dir/../original" | wc -c)"
check_files "10 MiB line: written as it stands" <(cat "$dir/../original"; printf '\x1a\x1a') "$src"
check "10 MiB line: IF and ENDIF counted" "1|1" "$(at 11 53 60)|$(at 12 53 60)"
check "10 MiB line: no discrepancies" "No discrepancies found." "$(at 21 21 79)"

# 10 MiB of blanks in front of a line end, and 10 MiB without any line end.
new_case L
{ head -c 10485760 /dev/zero | tr '\0' ' '; printf '\r\n'; head -c 10485760 /dev/zero | tr '\0' 'x'; } >"$src"
start L
check_kept "10 MiB of blanks, 10 MiB without a line end"
check_files "10 MiB of blanks, 10 MiB without a line end: blanks dropped, the rest whole" \
    <(printf '\r\n'; head -c 10485760 /dev/zero | tr '\0' 'x'; printf '\x1a\x1a') "$src"

# ---- Deep nesting -----------------------------------------------------------------------------
# 100,000 nested DO WHILEs as code would be written with about 3 x d blanks
# on line d, some 15 GB. Inside a TEXT block the lines are analysed (every
# DO WHILE counts and is pushed) but not indented, so the full depth can be
# reached: the tag stack holds 100,001 levels, and the output is the input.
depth=100000
new_case N
{ printf 'TEXT\r\n'; perl -e "print qq(DO WHILE x\r\n) x $depth, qq(ENDDO\r\n) x $depth"; printf 'ENDTEXT\r\n'; } >"$src"
start N
check_kept "$depth nested DO WHILEs in TEXT"
check_files "$depth nested DO WHILEs in TEXT: written as they stand" <(cat "$dir/../original"; printf '\x1a\x1a') "$src"
check "$depth nested DO WHILEs in TEXT: counts" "$depth|$depth|1|1" "$(at 9 53 60)|$(at 10 53 60)|$(at 15 53 60)|$(at 16 53 60)"
check "$depth nested DO WHILEs in TEXT: no discrepancies" "No discrepancies found." "$(at 21 21 79)"

# The same never closed: ENDTEXT finds a DO WHILE on top, and 100,000 levels
# are still open at the end.
new_case N
{ printf 'TEXT\r\n'; perl -e "print qq(DO WHILE x\r\n) x $depth"; printf 'ENDTEXT\r\n'; } >"$src"
start N
check_kept "$depth unclosed DO WHILEs in TEXT"
check_no_byte_lost "$depth unclosed DO WHILEs in TEXT"
check "$depth unclosed DO WHILEs in TEXT: the ENDDOs marked" "<----- Error" "$(at 10 56 79)"
blanks=$(printf '%*s' $((3 * depth)) '')
check_files "$depth unclosed DO WHILEs in TEXT: ENDTEXT and the last line indented, the marker on ENDTEXT" \
    <(head -c -9 "$dir/../original"; printf '%sENDTEXT%s\r\n%s\x1a\x1a' "$blanks" "$MARKER" "$blanks") "$src"

# As code, 11,000 levels: the indentation passes 32,767 blanks (16 bits), and
# every line gets exactly its 3 x depth blanks (some 360 MB of them).
depth=11000
new_case D
perl -e "print qq(DO WHILE x\r\n) x $depth, qq(ENDDO\r\n) x $depth" >"$src"
start D
check_kept "$depth nested DO WHILEs"
check_no_byte_lost "$depth nested DO WHILEs"
check "$depth nested DO WHILEs: every line's indentation" "" "$(LC_ALL=C awk -v d=$depth '
    NR <= d { want = 3 * (NR - 1) }
    NR > d && NR <= 2 * d { want = 3 * (2 * d - NR) }
    NR > 2 * d { want = 0 }
    { n = match($0, /[^ ]/) - 1; if (n != want) { print NR ": " n " blanks, not " want; if (++bad == 5) exit } }' "$src")"
check "$depth nested DO WHILEs: the deepest line" "$((3 * (depth - 1)))" "$(sed -n "${depth}p" "$src" | sed 's/[^ ].*//' | tr -d '\r\n' | wc -c)"
check "$depth nested DO WHILEs: no discrepancies" "No discrepancies found." "$(at 21 21 79)"
rm -f "$src"

# ---- Closers without openers, counts past 16 bits ------------------------------------------------
# 100,000 ENDIFs with no IF: no structure error on an empty stack, the tag
# stack goes 100,000 levels below 0, the indentation far below 1 (no blanks),
# and the count's mark puts the marker at the very end.
new_case C
perl -e 'print qq(ENDIF\r\n) x 100000' >"$src"
start C
check_kept "100,000 ENDIFs"
check_files "100,000 ENDIFs: written as they stand, the marker at the end" \
    <(cat "$dir/../original"; printf '%s\x1a\x1a' "$MARKER") "$src"
check "100,000 ENDIFs: the count, the IFs marked" "100000|<----- Error" "$(at 12 53 60)|$(at 11 56 79)"
check "100,000 ENDIFs: discrepancies" "Discrepancies found as shown. Search file C.PRG" "$(at 20 14 79)"

# 70,000 IFs, each closed: the figures show 70000 and the counts agree.
new_case I
perl -e 'print qq(IF x\r\nENDIF\r\n) x 70000' >"$src"
start I
check_kept "70,000 IFs"
check_files "70,000 IFs: written as they stand" <(cat "$dir/../original"; printf '\x1a\x1a') "$src"
check "70,000 IFs: both figures" "70000|70000" "$(at 11 53 60)|$(at 12 53 60)"
check "70,000 IFs: no discrepancies" "No discrepancies found." "$(at 21 21 79)"

# 65,536 IFs, each closed by an ENDDO: a 16-bit count of IFs would be 0 and
# agree with the ENDIFs; the wide one is marked, as are the DO WHILEs.
new_case W
perl -e 'print qq(IF x\r\nENDDO\r\n) x 65536' >"$src"
start W
check_kept "65,536 IFs closed by ENDDOs"
check_no_byte_lost "65,536 IFs closed by ENDDOs"
check "65,536 IFs closed by ENDDOs: figures" "65536|65536|0" "$(at 10 53 60)|$(at 11 53 60)|$(at 12 53 55)"
check "65,536 IFs closed by ENDDOs: the ENDIFs and DO WHILEs marked" "<----- Error|<----- Error" \
    "$(at 12 56 79)|$(at 9 56 79)"
check "65,536 IFs closed by ENDDOs: the marker after the first ENDDO" \
    "$(printf 'IF x\r\nENDDO%s\r\nIF x\r\n' "$MARKER" | od -An -c)" "$(head -c 67 "$src" | od -An -c)"
check "65,536 IFs closed by ENDDOs: one marker" 1 "$(grep -c -F -- "$MARKER" "$src")"

finish
