# Where a run must not wait.
#
# - `vorn --check` waits for no key, also when standard input stays open and
#   gives nothing (a pipe from a process that lives on): a clean source, one
#   with discrepancies, a "Filename corruption" name and no name at all end
#   at once, with their exit status.
# - A run that stops at the "Filename corruption" key wait has given up the
#   folder's lock first: another run in that folder goes on at once, while
#   the first still waits for its key.
source "$(dirname "$0")/lib.sh"

# "At once": far below the 8 s that the open input lasts. Wine takes a good
# part of a second to start a program.
at_once_ms=1000
[ "$VORN_E2E_HOST" = windows ] && at_once_ms=4000

# The processes this test starts in the background, ended on every way out.
background=()
stop_background() {
    local pid
    for pid in "${background[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${background[@]}"; do wait "$pid" 2>/dev/null; done
    background=()
}
at_exit stop_background

# open_input TEXT SECONDS: descriptor 3 reads TEXT from a pipe whose writer
# ($writer) then lives on for that long, giving nothing more; it writes
# nothing to the test's own output, which CTest reads to its end.
open_input() {
    exec 3< <(printf '%s' "$1"; exec sleep "$2" </dev/null 2>/dev/null)
    writer=$!
    background+=("$writer")
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }
snapshot() { (cd "$1" && ls -A | sort | tr '\n' ' ' && cat -- * 2>/dev/null | cksum); }

# ---- --check waits for no key -------------------------------------------------------
# file on disk | arguments after --check | exit status | what
cases=(
    "T.PRG|T|0|a clean source"
    "T.PRG|T U|1|a clean source and one with discrepancies"
    "U.PRG|U|1|a source with discrepancies"
    "T.TXT|T.TXT|2|a Filename corruption name"
    "-||2|no name"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r file arguments status what <<<"$entry"
    dir=$(scratch)
    out=$(scratch)
    case $file in
    T.PRG | T.TXT) printf '%s' "$SOURCE" >"$dir/$file" ;;
    U.PRG) printf 'IF x\r\nENDDO\r\n' >"$dir/$file" ;;
    esac
    [ "$arguments" = "T U" ] && printf 'IF x\r\nENDDO\r\n' >"$dir/U.PRG"
    before=$(snapshot "$dir")
    open_input "" 8
    start=$(now_ms)
    # shellcheck disable=SC2086 # the arguments are words
    (cd "$dir" && exec timeout 20 "$VORN" --check $arguments <&3 3<&- >"$out/screen" 2>"$out/err")
    rc=$?
    elapsed=$(($(now_ms) - start))
    exec 3<&-
    check "$what, input open: exit status $status" "$status" "$rc"
    check "$what, input open: ends at once (${elapsed} ms)" 1 "$((elapsed < at_once_ms))"
    check "$what, input open: the folder as it was" "$before" "$(snapshot "$dir")"
    case $what in
    "a Filename corruption name")
        check "$what: the message on the screen" 1 "$(grep -c 'Filename corruption - abort' "$out/screen")" ;;
    "no name")
        check "$what: the message on the screen" 1 \
            "$(grep -c 'Cannot assign file .prg - exiting Vorn.' "$out/screen")" ;;
    esac
done
stop_background

# ---- The lock is given up before the "Filename corruption" wait -----------------------
# The first run takes Enter at its first screen, then waits at the key after
# "Filename corruption - abort" on input that stays open. By then its
# file.out is closed and written out, so it can be told from outside.
dir=$(scratch)
out=$(scratch)
printf '%s' "$SOURCE" >"$dir/T.TXT"
printf '%s' "$SOURCE" >"$dir/S.PRG"
open_input $'\n' 30
(cd "$dir" && exec "$VORN" T.TXT <&3 3<&- >"$out/first" 2>&1) &
first=$!
background+=("$first")
exec 3<&-
for _ in $(seq 1 200); do [ -s "$dir/file.out" ] && break; sleep 0.05; done
check "the first run: at its key, file.out written out" 1 "$([ -s "$dir/file.out" ] && echo 1)"
sleep 0.3
check "the first run: waits for its key" running "$(kill -0 "$first" 2>/dev/null && echo running)"
start=$(now_ms)
(cd "$dir" && timeout 10 "$VORN" S </dev/null >"$out/second" 2>"$out/second.err")
rc=$?
elapsed=$(($(now_ms) - start))
check "another run in the folder meanwhile: exit status 0" 0 "$rc"
check "another run in the folder meanwhile: goes on at once (${elapsed} ms)" 1 \
    "$((elapsed < 2 * at_once_ms))"
check "another run in the folder meanwhile: no wait for the lock" 0 \
    "$(grep -c 'Waiting for another run' "$out/second.err")"
check "another run in the folder meanwhile: its swap" "$(printf '%s' "$REFORMATTED" | od -An -c)" \
    "$(od -An -c "$dir/S.PRG")"
check "the first run: still at its key" running "$(kill -0 "$first" 2>/dev/null && echo running)"
# The end of its input is its key: it ends as a run does.
kill "$writer" 2>/dev/null
wait "$first"
check "the first run, its input ended: exit status 0" 0 $?
check "the first run: the message on its screen" 1 "$(grep -c 'Filename corruption - abort' "$out/first")"
stop_background

finish
