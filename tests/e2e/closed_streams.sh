# Runs started with standard input, output or error closed. The descriptors
# are opened on /dev/null before anything else, so no file of the run takes
# their numbers: the source is never read as the keyboard, and neither the
# screen nor a report goes into a file of the run.
source "$(dirname "$0")/lib.sh"

# A source of more than one keyboard read (4 KiB), so that keys taken from it
# would show as a loss whatever the read's size.
SAMPLE=$(scratch)/S.PRG
{
    cat "$ROOT/examples/TEST.PRG"
    for i in $(seq 1 400); do printf 'IF x%d\r\n? y\r\nENDIF\r\n' "$i"; done
} >"$SAMPLE"

# The run with every descriptor open is the reference.
reference=$(scratch)
cp "$SAMPLE" "$reference/"
(cd "$reference" && timeout 60 "$VORN" S </dev/null >screen 2>err)
check "reference: exit code 0" 0 $?
# The sample's open IF puts a marker in the text: standard error holds only
# the pointer to it, its note and the line of the damaged byte.
check "reference: only the diagnostics on standard error" \
    "S.PRG:$(grep -n '~' "$reference/S.PRG" | cut -d: -f1): error: structure error at or above this line
S.PRG:8: note: the IF opened here is still open
S.PRG:29: error: 1 byte with the eighth bit set, on this line" "$(cat "$reference/err")"

# redirections | whether the screen can be seen on standard output
cases=(
    '<&-|yes'
    '>&-|no'
    '2>&-|yes'
)
# A Windows program that starts without any standard handle gets a console of
# its own from the system (under wine, one no one types at), so the run waits
# for its key there: all three closed is a POSIX case. With two of them
# closed, wine itself takes the lowest free descriptors for its connection to
# its server, and the run's lines on standard error (the sample gives three)
# then go into that connection, which wine gives up with "partial recvmsg": a
# case of the emulator, not of Windows.
if [ "$VORN_E2E_HOST" = posix ]; then
    cases+=('<&- 2>&-|yes' '>&- 2>&-|no' '<&- >&- 2>&-|no')
else
    echo "skipped on $VORN_E2E_HOST: <&- >&- 2>&- (a program without handles gets a console)"
    echo "skipped on $VORN_E2E_HOST: <&- 2>&- and >&- 2>&- (wine takes closed descriptors for its own server connection)"
fi
for entry in "${cases[@]}"; do
    redirect=${entry%|*}
    screen_seen=${entry#*|}
    dir=$(scratch)
    cp "$SAMPLE" "$dir/"
    # The closed descriptors apply to vorn alone; the screen goes to a file
    # when standard output stays open.
    (cd "$dir" && eval "timeout 60 '$VORN' S </dev/null >../screen.$$ 2>../err.$$ $redirect")
    check "$redirect: exit code 0" 0 $?
    check_files "$redirect: the reformatted text as with every descriptor open" \
        "$reference/S.PRG" "$dir/S.PRG"
    check_files "$redirect: the source kept whole as file.in" "$SAMPLE" "$dir/file.in"
    check "$redirect: no other file" "S.PRG file.in" "$(ls "$dir" | tr '\n' ' ' | sed 's/ $//')"
    if [ "$screen_seen" = yes ]; then
        check_files "$redirect: the screen as usual" "$reference/screen" "$dir/../screen.$$"
    fi
    rm -f "$dir/../screen.$$" "$dir/../err.$$"
done

finish
