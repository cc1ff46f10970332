# Runs of the built program in a real terminal: a tmux pane of 80 x 25, typed
# at with send-keys and read with capture-pane, as a person would use it.
source "$(dirname "$0")/lib.sh"
posix_only "a POSIX terminal in tmux; wine's console redraws its own buffer there"

tmux_start
panes=0

# A pane running a bare shell with an empty prompt, so nothing the shell
# prints after the program ends disturbs its final screen.
start_pane() {
    [ "$panes" -gt 0 ] && tmx kill-session -t t 2>/dev/null
    panes=$((panes + 1))
    tmx new-session -d -x 80 -y 25 -s t "env -i PATH=$PATH HOME=$HOME TERM=xterm-256color LANG=C.UTF-8 ${1:-} bash --norc --noprofile"
    tmx send-keys -t t "PS1=''; stty -g >'$dir/stty.before'; clear" Enter
    wait_for_file "$dir/stty.before"
}

# Types a command line that runs vorn and records its exit code and the
# terminal's settings after it.
run_in_pane() {
    tmx send-keys -t t "cd '$dir' && '$VORN' $1; echo \$? >'$dir/rc'; stty -g >'$dir/stty.after'" Enter
}

# After the run: the program leaves the shell's prompt below its 25 rows, so
# in a 25-row pane the screen has scrolled up by one row; with that row of
# the history, the 25 rows the program drew.
final_screen() { tmx capture-pane -p -S -1 -t t | head -25; }

# ---- The whole sequence of screens on the sample ---------------------------------
dir=$(scratch)
cp "$ROOT/examples/TEST.PRG" "$dir/"
start_pane
run_in_pane TEST
wait_for_text "Press any key to continue."
check "the intro waits" "" "$(cat "$dir/rc" 2>/dev/null)"
check "the intro's usage line" "           >VORN TEST<RETURN>    (File type PRG is assumed)" \
    "$(screen | sed -n 5p)"
tmx send-keys -t t Enter
wait_for_file "$dir/rc"
check "exit code" 0 "$(cat "$dir/rc")"
sleep 0.2
final_screen >"$dir/screen"
check_files "the final screen stays, as a headless run prints it" \
    "$ROOT/tests/e2e/expected/TEST.screen" "$dir/screen"
check "terminal settings restored" "$(cat "$dir/stty.before")" "$(cat "$dir/stty.after")"
check_files "the source is kept as file.in" "$ROOT/examples/TEST.PRG" "$dir/file.in"
check_files "the reformatted text bears the source's name" \
    "$ROOT/tests/e2e/expected/TEST.out" "$dir/TEST.PRG"
# Header rows are drawn in inverse video (black on light grey, or reverse).
check "the header is inverse" 1 \
    "$(tmx capture-pane -p -e -t t | sed -n 6p | grep -cE $'\e\\[[0-9;]*(7|47|30;47)[;m]')"

# ---- Ctrl-C at the intro ---------------------------------------------------------------
dir=$(scratch)
cp "$ROOT/examples/TEST.PRG" "$dir/"
start_pane
run_in_pane TEST
wait_for_text "Press any key to continue."
tmx send-keys -t t C-c
wait_for_file "$dir/rc"
check "a break exits with 255" 255 "$(cat "$dir/rc")"
check "^C is shown" 1 "$(screen | grep -c '\^C')"
check "terminal settings restored after a break" "$(cat "$dir/stty.before")" "$(cat "$dir/stty.after")"
check_files "the source is untouched after a break" "$ROOT/examples/TEST.PRG" "$dir/TEST.PRG"
check "nothing renamed after a break" "" "$(cd "$dir" && ls file.in 2>/dev/null)"

# ---- A missing source: the intro first, then the message ---------------------------------
dir=$(scratch)
start_pane
run_in_pane NOPE
wait_for_text "Press any key to continue."
tmx send-keys -t t "abc"
wait_for_text "Press any key to continue.abc"
check "typing alone does not end the wait" "" "$(cat "$dir/rc" 2>/dev/null)"
tmx send-keys -t t Enter
wait_for_file "$dir/rc"
check "missing source exits 0" 0 "$(cat "$dir/rc")"
check "the message at row 10" "             Cannot assign file NOPE.prg - exiting Vorn." "$(final_screen | sed -n 10p)"

# ---- The file-name abort ignores '~' --------------------------------------------------------
dir=$(scratch)
printf 'x\r\n' >"$dir/T.TXT"
start_pane
run_in_pane T.TXT
wait_for_text "Press any key to continue."
tmx send-keys -t t Enter
wait_for_text "Filename corruption - abort"
tmx send-keys -t t "~"
sleep 0.3
check "a '~' does not end the wait" "" "$(cat "$dir/rc" 2>/dev/null)"
tmx send-keys -t t q
wait_for_file "$dir/rc"
check "the abort exits 0" 0 "$(cat "$dir/rc")"
check "terminal settings restored after the abort" "$(cat "$dir/stty.before")" "$(cat "$dir/stty.after")"

# ---- A folder locked by another run: the wait is shown while it lasts --------------------
# Another process holds the folder's lock (flock --no-fork: the sleep holds
# it, with no child of its own, and writes nothing to the test's output).
# Past the intro the run says on its screen that it waits, while it waits,
# and goes on once the lock is given up.
dir=$(scratch)
cp "$ROOT/examples/TEST.PRG" "$dir/"
(cd "$dir" && exec flock --no-fork . sleep 60) </dev/null >/dev/null 2>&1 &
holder=$!
at_exit "kill $holder"
for _ in $(seq 1 100); do (cd "$dir" && flock -n . true) || break; sleep 0.05; done
start_pane
run_in_pane TEST
wait_for_text "Press any key to continue."
tmx send-keys -t t Enter
wait_for_text "Waiting for another run of Vorn in this folder to finish its files..."
sleep 0.3
check "a locked folder: the run waits" "" "$(cat "$dir/rc" 2>/dev/null)"
check "a locked folder: nothing made meanwhile" "TEST.PRG stty.before" "$(cd "$dir" && ls | paste -sd' ')"
kill "$holder"
wait "$holder" 2>/dev/null
wait_for_file "$dir/rc"
check "a locked folder, then given up: exit code" 0 "$(cat "$dir/rc")"
check_files "a locked folder, then given up: the sample is replaced" \
    "$ROOT/tests/e2e/expected/TEST.out" "$dir/TEST.PRG"

# ---- A control character in the name is shown, not obeyed -------------------------------------
dir=$(scratch)
start_pane
run_in_pane "$'\\e[2J\\e[31mX'"
wait_for_text "Press any key to continue."
tmx send-keys -t t Enter
wait_for_file "$dir/rc"
check "the name's ESC is shown as a symbol" 1 "$(screen | grep -c 'Cannot assign file ←\[2J←\[31mX.prg')"

# ---- NO_COLOR keeps inverse video, drops colours ---------------------------------------------------
dir=$(scratch)
cp "$ROOT/examples/TEST.PRG" "$dir/"
start_pane NO_COLOR=1
run_in_pane TEST
wait_for_text "Press any key to continue."
tmx send-keys -t t Enter
wait_for_file "$dir/rc"
sleep 0.2
check "NO_COLOR: no colour codes" 0 "$(tmx capture-pane -p -e -t t | grep -cE $'\e\\[[0-9;]*(3[0-7]|4[0-7]|9[0-7])m')"
check "NO_COLOR: the header is still inverse" 1 "$(tmx capture-pane -p -e -t t | sed -n 6p | grep -cE $'\e\\[[0-9;]*7[;m]')"

# ---- A smaller terminal still gets a whole run -----------------------------------------------------
# The window cannot hold the screen: it shows why instead, and the run goes
# on as ever. At the end the final screen follows the notice as text.
dir=$(scratch)
cp "$ROOT/examples/TEST.PRG" "$dir/"
start_pane
tmx resize-window -t t -x 60 -y 20 2>/dev/null || tmx resize-pane -t t -x 60 -y 20
run_in_pane TEST
wait_for_text "Vorn needs 80 x 25; this window is 60 x 20"
tmx send-keys -t t Enter
wait_for_file "$dir/rc"
check "small terminal: exit code" 0 "$(cat "$dir/rc")"
check_files "small terminal: the sample is replaced" "$ROOT/tests/e2e/expected/TEST.out" "$dir/TEST.PRG"
tmx capture-pane -p -J -S - -E - -t t | sed -n '/^Vorn needs 80 x 25; this window is 60 x 20$/,$p' >"$dir/after_notice"
check "small terminal: the notice" 1 "$(grep -c '^Vorn needs 80 x 25; this window is 60 x 20$' "$dir/after_notice")"
sed -n 2,26p "$dir/after_notice" >"$dir/rows"
check_files "small terminal: then the final screen as text" "$ROOT/tests/e2e/expected/TEST.screen" "$dir/rows"

finish
