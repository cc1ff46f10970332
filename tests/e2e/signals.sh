# Signals that end the program while it holds the terminal in raw mode (the
# intro's key wait): each restores the terminal's modes before the program
# dies by it. The program runs under `sh -c`, which reads the modes right
# after it, as a script would: an interactive shell would reset the modes
# itself and hide a terminal left raw.
source "$(dirname "$0")/lib.sh"
posix_only "POSIX signals and terminal modes; the console host has its own test"

tmux_start

# signal | the exit status the shell sees (128 + its number). "QUIT key" is
# Ctrl-\ typed at the wait, whose raw mode keeps the terminal from raising
# the signal: the run raises it itself.
cases=(
    "QUIT key|$((128 + $(kill -l QUIT)))"
    "QUIT|$((128 + $(kill -l QUIT)))"
    "TERM|$((128 + $(kill -l TERM)))"
    "HUP|$((128 + $(kill -l HUP)))"
    "USR1|$((128 + $(kill -l USR1)))"
    "ALRM|$((128 + $(kill -l ALRM)))"
    "PIPE|$((128 + $(kill -l PIPE)))"
)
for entry in "${cases[@]}"; do
    sig=${entry%|*}
    status=${entry#*|}
    dir=$(scratch)
    cp "$ROOT/examples/TEST.PRG" "$dir/"
    # The inner shell gives its own process id to vorn by exec, so the signal
    # goes to vorn and to nothing else.
    # The script outlives a Ctrl-\ sent to the whole group, as a user's
    # interactive shell does (a trap, which vorn does not inherit).
    cat >"$dir/run.sh" <<SCRIPT
ulimit -c 0
trap : QUIT
cd '$dir'
stty -g >stty.before
sh -c 'echo \$\$ >pid; exec "\$0" TEST' '$VORN'
echo \$? >rc
stty -g >stty.after
sleep 3600
SCRIPT
    tmx kill-session -t t 2>/dev/null
    tmx new-session -d -x 80 -y 25 -s t \
        "env -i PATH=$PATH HOME=$HOME TERM=xterm-256color LANG=C.UTF-8 sh '$dir/run.sh'"
    wait_for_text "Press any key to continue." || continue
    wait_for_file "$dir/pid" || continue
    if [ "$sig" = "QUIT key" ]; then
        tmx send-keys -t t 'C-\'
    else
        kill -s "$sig" "$(cat "$dir/pid")"
    fi
    wait_for_file "$dir/stty.after" || continue
    check "SIG$sig at the intro: ended by the signal" "$status" "$(cat "$dir/rc")"
    check "SIG$sig at the intro: the terminal's modes restored" \
        "$(cat "$dir/stty.before")" "$(cat "$dir/stty.after")"
    check_files "SIG$sig at the intro: the source untouched" "$ROOT/examples/TEST.PRG" "$dir/TEST.PRG"
    check "SIG$sig at the intro: no file made" "TEST.PRG pid rc run.sh stty.after stty.before" \
        "$(ls "$dir" | tr '\n' ' ' | sed 's/ $//')"
done

finish
