# What the Windows build does in its own way, run under wine: device names
# are no sources, the source keeps the spelling its folder stores after the
# swap, and Ctrl-C (SIGINT to wine, which Windows programs see as the
# console's Ctrl-C event) ends the run as a break with the source whole.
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
sleep 3 # wine's start and the intro: the run waits for a key by then
kill -INT "$pid"
wait "$pid"
check "Ctrl-C: exit code 255" 255 $?
exec 7>&-
check "Ctrl-C: ^C shown" 1 "$(grep -c -F '^C' "$log")"
check "Ctrl-C: the source whole" "$(printf '%s' "$SOURCE" | od -c)" "$(od -c <"$dir/T.PRG")"
check "Ctrl-C: nothing made" "T.PRG" "$(ls -A "$dir")"

finish
