# Breaks away from the intro's terminal wait: Ctrl-C at a terminal while the
# source is being worked through ends with 255, renames nothing and leaves
# the terminal's modes as they were; SIGINT while a headless run waits for a
# key on a pipe that stays open ends the run at once with 255, not when the
# pipe closes, and renames nothing.
source "$(dirname "$0")/lib.sh"
posix_only "breaks at a POSIX terminal in tmux and signals to a slowed-down POSIX build"

# wait point | what the run is waiting for when the break comes
#   intro: the first key, at the introductory screen
#   name:  the key after "Filename corruption - abort"
for entry in "intro|T.PRG|T" "name|T.TXT|T.TXT"; do
    IFS='|' read -r what file argument <<<"$entry"
    dir=$(scratch)
    printf 'IF x\r\ny\r\nENDIF\r\n' >"$dir/$file"
    keys=""
    [ "$what" = name ] && keys=$'\n'
    # The keys come from a pipe whose writer lives on for 30 s after them,
    # unless it is ended first (below).
    exec 3< <(printf "%s" "$keys"; exec sleep 30 2>/dev/null)
    writer=$!
    (cd "$dir" && exec "$VORN" "$argument" <&3 3<&- >"$dir/../screen" 2>/dev/null) &
    pid=$!
    exec 3<&-
    sleep 1
    start=$(date +%s%N)
    kill -INT "$pid"
    wait "$pid"
    rc=$?
    elapsed_ms=$((($(date +%s%N) - start) / 1000000))
    kill "$writer" 2>/dev/null
    check "SIGINT at the $what wait: exit status 255" 255 "$rc"
    check "SIGINT at the $what wait: ends at once" 1 "$((elapsed_ms < 5000))"
    check "SIGINT at the $what wait: the source as it was" "$(printf 'IF x\r\ny\r\nENDIF\r\n')" \
        "$(cat "$dir/$file")"
    check "SIGINT at the $what wait: no file.in" 0 "$(ls "$dir" | grep -c '^file.in$')"
done

# ---- Ctrl-C at a terminal while the run works ---------------------------------------
# The program over the fake host, each read slowed down, so that a source
# of some buffers takes seconds; under `sh -c`, which reads the modes right
# after it as a script would.
slow=$(dirname "$VORN")/tests/vorn_slow_reads
if ! command -v tmux >/dev/null; then
    fail "tmux is needed for the terminal case"
elif ! [ -x "$slow" ]; then
    fail "the slow program is missing: $slow"
else
    tmux_start
    dir=$(scratch)
    for i in $(seq 1 40000); do printf 'IF x%d\r\n? y\r\nENDIF\r\n' "$i"; done >"$dir/BIG.PRG"
    cp "$dir/BIG.PRG" "$dir/.original"
        # The terminal's Ctrl-C goes to the whole foreground group: the script
    # outlives it (a trap, which its children do not inherit) as a user's
    # shell would.
    cat >"$dir/.run.sh" <<SCRIPT
trap : INT
cd '$dir'
stty -g >.stty.before
sh -c 'exec "\$0" BIG' '$slow'
echo \$? >.rc
stty -g >.stty.after
sleep 3600
SCRIPT
    tmx new-session -d -x 80 -y 25 -s t \
        "env -i PATH=$PATH HOME=$HOME TERM=xterm-256color LANG=C.UTF-8 sh '$dir/.run.sh'"
    if wait_for_text 'Press any key'; then
        tmx send-keys -t t Enter
        wait_for_text 'Standby while performing'
        sleep 0.5
        tmx send-keys -t t C-c
        if wait_for_file "$dir/.stty.after"; then
            check "Ctrl-C while the run works: exit status 255" 255 "$(cat "$dir/.rc")"
            check "Ctrl-C while the run works: the terminal's modes as before" \
                "$(cat "$dir/.stty.before")" "$(cat "$dir/.stty.after")"
            check_files "Ctrl-C while the run works: the source as it was" \
                "$dir/.original" "$dir/BIG.PRG"
            check "Ctrl-C while the run works: nothing renamed" "BIG.PRG file.out" \
                "$(cd "$dir" && ls | tr '\n' ' ' | sed 's/ $//')"
            check "Ctrl-C while the run works: it was still working" 1 \
                "$(($(stat -c %s "$dir/file.out") < $(stat -c %s "$dir/BIG.PRG")))"
        fi
    fi
fi

# A second break before the run took the first: the run ends at once by the
# signal, 130, and renames nothing. Both come within the first read, slowed
# down to 3 s (the run looks for a break between reads), the second once the
# first has been taken in by the handler: two that are both still pending
# are one.
if [ -x "$slow" ]; then
    dir=$(scratch)
    for i in $(seq 1 40000); do printf 'IF x%d\r\n? y\r\nENDIF\r\n' "$i"; done >"$dir/BIG.PRG"
    cp "$dir/BIG.PRG" "$dir/.original"
    (cd "$dir" && VORN_SLOW_READ_MS=3000 exec "$slow" BIG </dev/null >/dev/null 2>&1) &
    pid=$!
    poll_interval=0.01 poll test -e "$dir/file.out" || fail "two breaks: the run never made file.out"
    kill -INT "$pid"
    sleep 0.3
    kill -INT "$pid"
    wait "$pid"
    check "two breaks at once: ended by the signal" 130 "$?"
    check_files "two breaks at once: the source as it was" "$dir/.original" "$dir/BIG.PRG"
    check "two breaks at once: nothing renamed" "BIG.PRG file.out" \
        "$(cd "$dir" && ls | tr '\n' ' ' | sed 's/ $//')"
fi

finish
