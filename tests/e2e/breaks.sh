# Breaks away from the intro's terminal wait: SIGINT while a headless run
# waits for a key on a pipe that stays open ends the run at once with 255,
# not when the pipe closes, and renames nothing.
source "$(dirname "$0")/lib.sh"

# wait point | what the run is waiting for when the break comes
#   intro: the first key, at the introductory screen
#   name:  the key after "Filename corruption - abort"
for entry in "intro|T.PRG|T" "name|T.TXT|T.TXT"; do
    IFS='|' read -r what file argument <<<"$entry"
    dir=$(scratch)
    printf 'IF x\r\ny\r\nENDIF\r\n' >"$dir/$file"
    keys=""
    [ "$what" = name ] && keys=$'\n'
    # The keys come from a pipe whose writer lives on for 30 s after them.
    (cd "$dir" && exec "$VORN" "$argument" < <(printf '%s' "$keys"; sleep 30) \
        >"$dir/../screen" 2>/dev/null) &
    pid=$!
    sleep 1
    start=$(date +%s%N)
    kill -INT "$pid"
    wait "$pid"
    rc=$?
    elapsed_ms=$((($(date +%s%N) - start) / 1000000))
    check "SIGINT at the $what wait: exit status 255" 255 "$rc"
    check "SIGINT at the $what wait: ends at once" 1 "$((elapsed_ms < 5000))"
    check "SIGINT at the $what wait: the source as it was" "$(printf 'IF x\r\ny\r\nENDIF\r\n')" \
        "$(cat "$dir/$file")"
    check "SIGINT at the $what wait: no file.in" 0 "$(ls "$dir" | grep -c '^file.in$')"
done

finish
