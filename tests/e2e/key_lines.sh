# A headless run's key waits take one line of standard input each, no more:
# what follows is left to the next reader (a `cat` after the run, the next
# name of a `while read` loop), from a regular file (read a buffer at a time
# and the offset put back) and from a pipe (read a byte at a time).
source "$(dirname "$0")/lib.sh"

clean_source() { printf 'IF x\r\nENDIF\r\n' >"$1"; }

# processed DIR NAME: NAME.PRG was reformatted (the run went to its end and
# swapped the files), as a log NAME.screen of its screen shows.
processed() {
    [ -f "$1/$2.screen" ] && [ "$(columns "$(row "$1/$2.screen" 21)" 21 43)" = "No discrepancies found." ] &&
        cmp -s "$1/$2.PRG" "$1/$2.expected"
}

# A folder with the programs A, B and C, and what a run makes of each.
programs() {
    local dir
    dir=$(scratch)
    for name in A B C; do
        clean_source "$dir/$name.PRG"
        printf 'IF x\r\nENDIF\r\n\x1a\x1a' >"$dir/$name.expected"
    done
    echo "$dir"
}

# ---- The introductory screen takes one line --------------------------------------------
# input kind | the lines | what the reader after the run gets
for entry in "file|A\nB\nC\n|B\nC\n" "pipe|A\nB\nC\n|B\nC\n" \
    "file|A\r\nB\r\nC\r\n|B\r\nC\r\n" "pipe|A\r\nB\r\nC\r\n|B\r\nC\r\n" \
    "file|typed ahead\n\nC\n|\nC\n" "pipe|\nlast line without LF|last line without LF"; do
    IFS='|' read -r kind lines after <<<"$entry"
    what="$kind, $(printf '%q' "$(printf "$lines")")"
    dir=$(programs)
    printf "$lines" >"$dir/.keys"
    # The run's own status, not that of the cat after it.
    if [ "$kind" = file ]; then
        (cd "$dir" && { "$VORN" A >A.screen; echo $? >.status; cat; } <.keys >.after)
    else
        (cd "$dir" && printf "$lines" | { "$VORN" A >A.screen; echo $? >.status; cat; } >.after)
    fi
    check "$what: the run ends normally" 0 "$(cat "$dir/.status")"
    processed "$dir" A
    check "$what: A is processed" 0 $?
    check "$what: the reader after the run gets the lines after the first" \
        "$(printf "$after" | od -c)" "$(od -c <"$dir/.after")"
done

# The end of the input still counts as Enter, and a run that takes the last
# line leaves the end for the next reader.
dir=$(programs)
(cd "$dir" && printf 'A\n' | { "$VORN" A >A.screen; "$VORN" B >B.screen; cat; } >.after)
processed "$dir" A && processed "$dir" B
check "the end of the input: both runs go on" 0 $?
check "the end of the input: nothing left" "" "$(cat "$dir/.after")"

# ---- A `while read` loop over names -------------------------------------------------------
# Each run's introductory screen takes the line after its name, so a loop
# whose runs share its input gives each name an answer line of its own, and
# then every name is processed.
for kind in pipe file; do
    dir=$(programs)
    printf 'A\n\nB\n\nC\n\n' >"$dir/.names"
    if [ "$kind" = file ]; then
        (cd "$dir" && while read -r f; do "$VORN" "$f" >"$f.screen"; echo "$f"; done <.names >.ran)
    else
        (cd "$dir" && cat .names | while read -r f; do "$VORN" "$f" >"$f.screen"; echo "$f"; done >.ran)
    fi
    check "while read, $kind: the loop ran for every name" "A B C" "$(paste -sd' ' "$dir/.ran")"
    processed "$dir" A && processed "$dir" B && processed "$dir" C
    check "while read, $kind: A, B and C are processed" 0 $?
done

# Without answer lines, each run takes the next name as its Enter: the loop
# runs A and C, and B answered the first screen of A.
dir=$(programs)
(cd "$dir" && printf 'A\nB\nC\n' | while read -r f; do "$VORN" "$f" >"$f.screen"; echo "$f"; done >.ran)
check "while read without answer lines: one line per run" "A C" "$(paste -sd' ' "$dir/.ran")"
check "while read without answer lines: B untouched" "$(printf 'IF x\r\nENDIF\r\n' | od -c)" \
    "$(od -c <"$dir/B.PRG")"

# ---- The "Filename corruption" wait takes one line per key it asks for ---------------------
# After the first screen's line, a line "~" is a slip (the wait asks again)
# and the next line answers; a '~' and its answer may also share a line.
# input kind | the lines | what the reader after the run gets
for entry in "pipe|\n~\nq\nREST\n|REST\n" "file|\n~\nq\nREST\n|REST\n" \
    "pipe|\n~q\nREST\n|REST\n" "file|\r\n~\r\nq\r\nREST\r\n|REST\r\n" \
    "pipe|\n\nREST\n|REST\n" "pipe|\n~\n|"; do
    IFS='|' read -r kind lines after <<<"$entry"
    what="corruption wait, $kind, $(printf '%q' "$(printf "$lines")")"
    dir=$(scratch)
    printf 'x\r\n' >"$dir/T.TXT"
    printf "$lines" >"$dir/.keys"
    if [ "$kind" = file ]; then
        (cd "$dir" && { "$VORN" T.TXT >log; cat; } <.keys >.after)
    else
        (cd "$dir" && printf "$lines" | { "$VORN" T.TXT >log; cat; } >.after)
    fi
    check "$what: the run ends normally" 0 $?
    check "$what: the abort shown" "Filename corruption - abort" "$(columns "$(row "$dir/log" 22)" 21 47)"
    check "$what: the reader after the run" "$(printf "$after" | od -c)" "$(od -c <"$dir/.after")"
done

finish
