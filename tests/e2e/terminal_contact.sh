# The edges of a run in a real terminal (a tmux pane): where the shell's
# prompt lands after the run (normal end, Ctrl-C, a signal, runtime errors, a
# stop with Ctrl-Z while the run works or at the introductory screen), keys
# typed while the run works, a window too small for the screen, and a
# headless run whose keys come from the terminal (TERM=dumb or unset, or
# standard output a pipe).
#
# Every wait is a bounded poll for what the pane or the files must show, so
# that a loaded machine only makes the test slower.
source "$(dirname "$0")/lib.sh"
posix_only "a POSIX terminal in tmux"

tmux_start
stopped_pid=
mounted=
at_exit '[ -n "$stopped_pid" ] && kill -CONT "$stopped_pid"'
at_exit '[ -n "$mounted" ] && umount -l "$mounted"'

PROMPT='prompt> '
SHOWN_PROMPT=${PROMPT% } # capture-pane drops trailing blanks
BORDER_TOP="╔$(printf '═%.0s' $(seq 78))╗"
BORDER_BOTTOM="╚$(printf '═%.0s' $(seq 78))╝"
USAGE_LINE='           >VORN TEST<RETURN>    (File type PRG is assumed)'
# The visible rows with the lines the terminal wrapped joined.
joined_screen() { tmx capture-pane -p -J -t t; }
# The whole pane: its history and the visible rows.
whole_pane() { tmx capture-pane -p -S - -E - -t t; }

# The shell is back: its prompt starts the last line of text in the pane
# (the checks say whether it stands where it must).
prompt_is_last() { [[ "$(screen | grep -v '^ *$' | tail -1)" == "$SHOWN_PROMPT"* ]]; }
wait_for_prompt() {
    poll prompt_is_last && return 0
    fail "timed out waiting for the shell's prompt"
    screen >&2
    return 1
}

# new_run: a scratch directory $work for the test's own files and in it the
# working directory $dir of the run. The one before goes: the large sources
# would add up.
new_run() {
    [ -n "${work:-}" ] && rm -rf "$work"
    work=$(scratch)
    dir=$work/run
    mkdir "$dir"
}

# start_pane COLUMNS ROWS [ENV...]: a pane of that size running a bare
# interactive shell whose prompt is $PROMPT, with an empty history; bash, or
# the command line in $pane_shell.
start_pane() {
    local columns=$1 rows=$2
    shift 2
    tmx kill-session -t t 2>/dev/null
    tmx new-session -d -x "$columns" -y "$rows" -s t \
        "env -i PATH=$PATH HOME=$HOME LANG=C.UTF-8 $* ${pane_shell:-bash --norc --noprofile}"
    tmx send-keys -t t "PS1='$PROMPT'; stty -g >'$work/stty.before'; clear" Enter
    wait_for_file "$work/stty.before"
    wait_for_prompt
    tmx clear-history -t t
}

# run_in_pane ARGUMENT [pipe]: types a command line that runs vorn in $dir
# under a plain sh, which gives vorn its pid ($work/pid) and standard error
# ($work/err), then records the terminal's modes right after it (an
# interactive shell would mend the modes itself) and the exit status
# ($work/rc, written last). With "pipe" vorn's standard output goes through
# cat; with "nokeys" its standard input is /dev/null. The sh takes Ctrl-C as
# vorn does, and lives on to record.
run_in_pane() {
    local command="sh -c 'echo \$\$ >\"\$1/pid\"; exec \"\$0\" \"\$2\" 2>\"\$1/err\"' '$VORN' '$work' '$1'"
    if [ "${2:-}" = pipe ]; then
        command="{ $command; echo \$? >'$work/status'; } | cat; status=\$(cat '$work/status')"
    elif [ "${2:-}" = nokeys ]; then
        command="$command </dev/null; status=\$?"
    else
        command="$command; status=\$?"
    fi
    cat >"$work/run.sh" <<SCRIPT
trap : INT
cd '$dir' || exit 1
$command
stty -g >'$work/stty.after'
echo \$status >'$work/rc'
SCRIPT
    tmx send-keys -t t "sh '$work/run.sh'" Enter
}

# run_to_the_end ARGUMENT: a run in the pane, on past the introductory
# screen's key wait to its end.
run_to_the_end() {
    run_in_pane "$1"
    wait_for_text "Press any key to continue."
    tmx send-keys -t t Enter
    wait_for_file "$work/rc"
}

# make_source FILE MIB: a regular source of MIB MiB (at least 52 KiB) of
# keyword lines, so that the counts keep changing and the screen is drawn
# while it is read.
make_source() {
    local target=$(($2 * 1048576))
    for _ in $(seq 1 4096); do printf 'IF x\r\nENDIF\r\n'; done >"$1"
    while [ "$(stat -c %s "$1")" -lt "$target" ]; do
        cat "$1" "$1" >"$1.twice" && mv "$1.twice" "$1"
    done
}

progress_screen_up() { screen_has "Total Number of ENDIFs - "; }
# Quick polls: the run lasts a fraction of a second on a fast machine.
poll_quickly() { poll_interval=0.01 poll "$@"; }
vorn_stopped() { [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" = T ]; }

# start_long_run NAME [nokeys]: runs vorn in the pane on a large regular
# source NAME.PRG and, as soon as the progress screen shows, stops it
# (SIGSTOP, which the shells do not see: vorn's parent is the plain sh of
# run.sh) while it still reads the source, so that what the test does next
# happens while the run works; resume_run lets it go on. A run that was over
# before it could be stopped is tried again on a source twice as big. With
# nokeys the run's standard input is /dev/null, which answers the
# introductory screen itself.
start_long_run() {
    local mib=24 pid size read
    for _ in 1 2 3; do
        rm -rf "$dir" "$work/rc" "$work/pid" "$work/stty.after"
        mkdir "$dir"
        make_source "$dir/$1.PRG" "$mib"
        size=$(stat -c %s "$dir/$1.PRG")
        run_in_pane "$1" "${2:-}"
        if [ "${2:-}" != nokeys ]; then
            wait_for_text "Press any key to continue." || return 1
        fi
        wait_for_file "$work/pid" || return 1
        pid=$(cat "$work/pid")
        [ "${2:-}" = nokeys ] || tmx send-keys -t t Enter
        if poll_quickly progress_screen_up && kill -STOP "$pid" 2>/dev/null; then
            stopped_pid=$pid
            poll vorn_stopped "$pid"
            read=$(sed -n 's/^rchar: //p' "/proc/$pid/io" 2>/dev/null)
            [ -n "$read" ] && [ "$read" -lt "$size" ] && return 0
            resume_run
        fi
        wait_for_file "$work/rc" || return 1
        wait_for_prompt
        mib=$((mib * 2))
        echo "note: the run was over before it could be stopped; again on $mib MiB" >&2
    done
    fail "the run could not be stopped while it worked"
    return 1
}
resume_run() {
    kill -CONT "$stopped_pid"
    stopped_pid=
}

# split_run ANCHOR ROW: finds the program's 25 rows in the whole pane by the
# last line that is ANCHOR, which stands on row ROW of them; leaves them in
# $work/rows and the lines below them in $work/below.
split_run() {
    whole_pane >"$work/pane"
    local at
    at=$(grep -nxF -- "$1" "$work/pane" | tail -1 | cut -d: -f1)
    if [ -z "$at" ] || [ "$at" -lt "$2" ]; then
        fail "the screen (row $2: '$1') is not in the pane"
        cat "$work/pane" >&2
        : >"$work/rows"
        : >"$work/below"
        return 1
    fi
    local first=$((at - $2 + 1))
    sed -n "${first},$((first + 24))p" "$work/pane" >"$work/rows"
    sed -n "$((first + 25)),\$p" "$work/pane" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' >"$work/below"
}

# check_prompt_below WHAT ANCHOR ROW [LINE]: the shell's prompt on the line
# right below the 25 rows the program drew (after LINE, a line the shell
# printed first), nothing of it among them, and the terminal's modes as
# before the run.
check_prompt_below() {
    split_run "$2" "$3"
    local expected=$SHOWN_PROMPT
    [ -n "${4:-}" ] && expected=$4$'\n'$SHOWN_PROMPT
    check "$1: the prompt on the line below row 25, and nothing else" "$expected" "$(cat "$work/below")"
    check "$1: 25 rows above it" 25 "$(wc -l <"$work/rows")"
    check "$1: no prompt in the 25 rows" 0 "$(grep -cF -- "$SHOWN_PROMPT" "$work/rows")"
    check "$1: terminal modes restored" "$(cat "$work/stty.before")" "$(cat "$work/stty.after")"
}

# check_progress_screen WHAT [LINE]: the same for the progress screen, whose
# top border is its row 2, with its bottom border (row 24) whole.
check_progress_screen() {
    check_prompt_below "$1" "$BORDER_TOP" 2 "${2:-}"
    check "$1: the bottom border whole on row 24" "$BORDER_BOTTOM" "$(sed -n 24p "$work/rows")"
}

# ---- The prompt after a normal run ------------------------------------------------------
new_run
cp "$ROOT/examples/TEST.PRG" "$dir/"
start_pane 80 25 TERM=xterm-256color
run_to_the_end TEST
check "normal run: exit code" 0 "$(cat "$work/rc")"
wait_for_prompt
check_progress_screen "normal run"
check_files "normal run: the 25 rows are the final screen" "$ROOT/tests/e2e/expected/TEST.screen" "$work/rows"
check "normal run: the screen scrolled up by one row, no more" "$BORDER_TOP" "$(screen | sed -n 1p)"
check "normal run: no pointer on standard error on a terminal" "" "$(cat "$work/err")"

# In a pane taller than the screen nothing scrolls: the prompt on row 26.
new_run
cp "$ROOT/examples/TEST.PRG" "$dir/"
start_pane 80 30 TERM=xterm-256color
run_to_the_end TEST
wait_for_prompt
check_progress_screen "tall pane"
check "tall pane: the top border on row 2" "$BORDER_TOP" "$(screen | sed -n 2p)"
check "tall pane: the prompt on row 26" "$SHOWN_PROMPT" "$(screen | sed -n 26p)"

# ---- The prompt after Ctrl-C while the run works --------------------------------------------
new_run
start_pane 80 25 TERM=xterm-256color
start_long_run BIG
tmx send-keys -t t C-c
resume_run
wait_for_file "$work/rc"
check "Ctrl-C: exit code 255" 255 "$(cat "$work/rc")"
wait_for_prompt
check_progress_screen "Ctrl-C"
check "Ctrl-C: ^C is shown among the counts" 1 "$(sed -n '9,18p' "$work/rows" | grep -c '\^C')"

# ---- The prompt after SIGTERM: the signal handler's way out ------------------------------------
new_run
start_pane 80 25 TERM=xterm-256color
start_long_run BIG
kill -TERM "$(cat "$work/pid")"
resume_run
wait_for_file "$work/rc"
check "SIGTERM: the run dies by the signal" 143 "$(cat "$work/rc")"
wait_for_prompt
check_progress_screen "SIGTERM" Terminated

# ---- The prompt after runtime errors -----------------------------------------------------------
# file.out a directory: the error comes right after the introductory screen,
# whose usage line is its row 5.
new_run
cp "$ROOT/examples/TEST.PRG" "$dir/"
mkdir "$dir/file.out"
start_pane 80 25 TERM=xterm-256color
run_to_the_end TEST
check "file.out a directory: exit code 5" 5 "$(cat "$work/rc")"
wait_for_prompt
check_prompt_below "file.out a directory" "$USAGE_LINE" 5
check "file.out a directory: the report in the 25 rows" 1 \
    "$(grep -cx 'Runtime error 005 at creating file.out.' "$work/rows")"

# A full disk: the error comes while the progress screen is up. The working
# directory is a tmpfs of 1 MiB, 832 KiB of it taken by the source. The
# report stands at the cursor behind a count and runs on into the next row.
new_run
if mount -t tmpfs -o size=1m vorn-e2e "$dir" 2>/dev/null; then
    mounted=$dir
    make_source "$work/F.PRG" 0 # 52 KiB, then 16 times that
    for _ in 1 2 3 4; do cat "$work/F.PRG" "$work/F.PRG" >"$work/F.twice" && mv "$work/F.twice" "$work/F.PRG"; done
    cp "$work/F.PRG" "$dir/"
    check "full disk: the source takes 832 KiB" 851968 "$(stat -c %s "$dir/F.PRG")"
    start_pane 80 25 TERM=xterm-256color
    run_to_the_end F
    check "full disk: exit code 101" 101 "$(cat "$work/rc")"
    wait_for_prompt
    check_progress_screen "full disk"
    check "full disk: the report in the 25 rows" 1 \
        "$(tr -d '\n' <"$work/rows" | grep -c 'Runtime error 101 at writing file.out.')"
    tmx kill-session -t t
    umount "$dir" && mounted=
else
    echo "SKIP: a runtime error under the progress screen (cannot mount a tmpfs here)"
fi

# ---- Ctrl-Z: stopped and continued -------------------------------------------------------------
# The shell's report of the stop lands below the screen, and after fg the
# whole screen is drawn again and the run ends as ever. vorn runs straight
# from the interactive shell here, the only process of its job, as a user
# starts it; the shell goes on with the list when the job stops.
# ctrl_z_mid_run: Ctrl-Z as soon as the progress screen shows; a run that was
# over first is tried again on a source twice as big.
ctrl_z_mid_run() {
    local mib=24
    for _ in 1 2 3; do
        rm -rf "$dir" "$work/stop_rc"
        mkdir "$dir"
        make_source "$dir/STOP.PRG" "$mib"
        tmx send-keys -t t "cd '$dir' && '$VORN' STOP 2>'$work/err'; echo \$? >'$work/stop_rc'" Enter
        wait_for_text "Press any key to continue." || return 1
        tmx send-keys -t t Enter
        poll_quickly progress_screen_up || return 1
        tmx send-keys -t t C-z
        wait_for_file "$work/stop_rc" || return 1
        [ "$(cat "$work/stop_rc")" = "$((128 + $(kill -l TSTP)))" ] && return 0
        wait_for_prompt
        mib=$((mib * 2))
        echo "note: the run was over before Ctrl-Z came; again on $mib MiB" >&2
    done
    fail "Ctrl-Z did not come while the run worked"
    return 1
}
new_run
start_pane 80 25 TERM=xterm-256color
ctrl_z_mid_run
wait_for_prompt
split_run "$BORDER_TOP" 2
check "stopped: the shell's report below the screen" 0 "$(grep -c 'Stopped\|prompt' "$work/rows")"
check "stopped: the bottom border whole" "$BORDER_BOTTOM" "$(sed -n 24p "$work/rows")"
# The shell starts its report with a line feed of its own.
check "stopped: the report right below row 25" "|[1]+  Stopped" \
    "$(sed -n 1,2p "$work/below" | sed 's/^\(\[1\]+  Stopped\) .*/\1/' | paste -sd'|')"
tmx send-keys -t t "fg >/dev/null; s=\$?; stty -g >'$work/stty.after'; echo \$s >'$work/rc'" Enter
wait_for_file "$work/rc"
check "continued: exit code" 0 "$(cat "$work/rc")"
wait_for_prompt
split_run "$BORDER_TOP" 2
check "continued: the whole screen again, with the result" 1 "$(grep -c 'No discrepancies found.' "$work/rows")"
check "continued: the bottom border whole" "$BORDER_BOTTOM" "$(sed -n 24p "$work/rows")"
check "continued: the prompt below the screen" "$SHOWN_PROMPT" "$(cat "$work/below")"
check "continued: terminal modes restored" "$(cat "$work/stty.before")" "$(cat "$work/stty.after")"

# ---- Ctrl-Z at the introductory screen ---------------------------------------------------------
# The wait's raw mode keeps Ctrl-Z a byte, which the run takes as Ctrl-Z:
# it stops as it does while it works, the terminal in the user's modes and
# the shell's report below the screen; after fg the intro is drawn whole and
# the wait goes on. Twice, then Enter ends the run as ever. The shell is
# dash: bash puts its own modes back when a job stops, which would hide
# modes the run failed to give back. Each command that starts or resumes
# vorn writes the status the shell saw ($work/stop_rc).
intro_whole() {
    [ "$(screen | sed -n 5p)" = "$USAGE_LINE" ] && ! screen_has "Stopped" && ! screen_has "$SHOWN_PROMPT"
}
if command -v dash >/dev/null; then
    new_run
    cp "$ROOT/examples/TEST.PRG" "$dir/"
    pane_shell="dash -i" start_pane 80 25 TERM=xterm-256color
    command="cd '$dir' && '$VORN' TEST 2>'$work/err'; echo \$? >'$work/stop_rc'"
    for round in first second; do
        rm -f "$work/stop_rc" "$work/stty.stopped"
        tmx send-keys -t t "$command" Enter
        poll intro_whole || fail "Ctrl-Z at the intro, $round: the intro is not drawn whole"
        check "Ctrl-Z at the intro, $round: the prompt of the intro, nothing typed after it" \
            "      Press any key to continue." "$(screen | sed -n 16p)"
        tmx send-keys -t t C-z
        wait_for_file "$work/stop_rc"
        check "Ctrl-Z at the intro, $round: the job stopped" "$((128 + $(kill -l TSTP)))" \
            "$(cat "$work/stop_rc")"
        wait_for_prompt
        split_run "$USAGE_LINE" 5
        check "Ctrl-Z at the intro, $round: the report right below row 25" "[1] + Stopped" \
            "$(sed -n 1p "$work/below" | sed 's/^\(\[1\] + Stopped\) .*/\1/')"
        check "Ctrl-Z at the intro, $round: nothing of the shell in the 25 rows" 0 \
            "$(grep -c 'Stopped\|prompt' "$work/rows")"
        tmx send-keys -t t "stty -g >'$work/stty.stopped'" Enter
        wait_for_file "$work/stty.stopped"
        check "Ctrl-Z at the intro, $round: the terminal in the user's modes" \
            "$(cat "$work/stty.before")" "$(cat "$work/stty.stopped")"
        command="fg >/dev/null; echo \$? >'$work/stop_rc'"
    done
    tmx send-keys -t t "fg >/dev/null; s=\$?; stty -g >'$work/stty.after'; echo \$s >'$work/rc'" Enter
    poll intro_whole || fail "Ctrl-Z at the intro, continued: the intro is not drawn whole"
    check "Ctrl-Z at the intro, continued: still waiting" "" "$(cat "$work/rc" 2>/dev/null)"
    # The wait's raw mode is back: the arrow is a key the line ignores, not
    # the terminal's echo of its sequence.
    tmx send-keys -t t a Left b
    wait_for_text "Press any key to continue.a"
    # Whatever the Left and the b made of the line, it is there once
    # something follows the a.
    past_the_a() { screen | sed -n 16p | grep -q 'continue\.a.'; }
    poll past_the_a || fail "Ctrl-Z at the intro, continued: nothing after the a"
    check "Ctrl-Z at the intro, continued: the keys go to the wait" \
        "      Press any key to continue.ab" "$(screen | sed -n 16p)"
    tmx send-keys -t t Enter
    wait_for_file "$work/rc"
    check "Ctrl-Z at the intro, continued: exit code" 0 "$(cat "$work/rc")"
    wait_for_prompt
    check_progress_screen "Ctrl-Z at the intro, continued"
    check "Ctrl-Z at the intro, continued: the run went to its end" 1 \
        "$(grep -c 'Discrepancies found as shown.' "$work/rows")"
    check_files "Ctrl-Z at the intro, continued: the sample is replaced" \
        "$ROOT/tests/e2e/expected/TEST.out" "$dir/TEST.PRG"
else
    echo "SKIP: Ctrl-Z at the introductory screen (dash is needed, whose job control leaves the modes alone)"
fi

# ---- Ctrl-Z twice while the run works --------------------------------------------------------
# Stopped, continued, and stopped again while it works: at the second stop,
# as at the first, the terminal is in the user's modes and the shell's report
# and prompt are below the screen. The program is the one with slowed reads
# (some 6 s on this source), so that the run still works at the second stop;
# once continued again, Ctrl-C ends it. The shell is dash, as above.
slow=$(dirname "$VORN")/tests/vorn_slow_reads
stopped_again() {
    local round=$1
    wait_for_file "$work/stop_rc" || return 1
    check "Ctrl-Z while it works, $round: the job stopped" "$((128 + $(kill -l TSTP)))" \
        "$(cat "$work/stop_rc")"
    wait_for_prompt
    split_run "$BORDER_TOP" 2
    check "Ctrl-Z while it works, $round: the report right below row 25" "[1] + Stopped" \
        "$(sed -n 1p "$work/below" | sed 's/^\(\[1\] + Stopped\) .*/\1/')"
    check "Ctrl-Z while it works, $round: nothing of the shell in the 25 rows" 0 \
        "$(grep -c 'Stopped\|prompt' "$work/rows")"
    check "Ctrl-Z while it works, $round: the bottom border whole" "$BORDER_BOTTOM" \
        "$(sed -n 24p "$work/rows")"
    rm -f "$work/stty.stopped"
    tmx send-keys -t t "stty -g >'$work/stty.stopped'" Enter
    wait_for_file "$work/stty.stopped"
    check "Ctrl-Z while it works, $round: the terminal in the user's modes" \
        "$(cat "$work/stty.before")" "$(cat "$work/stty.stopped")"
}
# The whole screen drawn again after fg, with nothing of the shell on it.
working_again() { progress_screen_up && ! screen_has "Stopped" && ! screen_has "$SHOWN_PROMPT"; }
if ! command -v dash >/dev/null; then
    echo "SKIP: Ctrl-Z twice while the run works (dash is needed, whose job control leaves the modes alone)"
elif ! [ -x "$slow" ]; then
    fail "the slow program is missing: $slow"
else
    new_run
    make_source "$dir/SLOW.PRG" 2
    pane_shell="dash -i" start_pane 80 25 TERM=xterm-256color
    rm -f "$work/stop_rc"
    tmx send-keys -t t "cd '$dir' && '$slow' SLOW 2>'$work/err'; echo \$? >'$work/stop_rc'" Enter
    wait_for_text "Press any key to continue."
    tmx send-keys -t t Enter
    poll progress_screen_up || fail "Ctrl-Z while it works: no progress screen"
    tmx send-keys -t t C-z
    stopped_again first
    rm -f "$work/stop_rc"
    tmx send-keys -t t "fg >/dev/null; echo \$? >'$work/stop_rc'" Enter
    poll working_again || fail "Ctrl-Z while it works: the screen is not drawn again after fg"
    check "Ctrl-Z while it works: still working after fg" "" "$(cat "$work/stop_rc" 2>/dev/null)"
    tmx send-keys -t t C-z
    stopped_again second
    tmx send-keys -t t "fg >/dev/null; s=\$?; stty -g >'$work/stty.after'; echo \$s >'$work/rc'" Enter
    poll working_again || fail "Ctrl-Z while it works, continued: the screen is not drawn again"
    tmx send-keys -t t C-c
    wait_for_file "$work/rc"
    check "Ctrl-Z twice while it works, then Ctrl-C: exit code 255" 255 "$(cat "$work/rc")"
    wait_for_prompt
    check_progress_screen "Ctrl-Z twice while it works, then Ctrl-C"
    check "Ctrl-Z twice while it works, then Ctrl-C: nothing renamed" "SLOW.PRG file.out" \
        "$(cd "$dir" && ls | tr '\n' ' ' | sed 's/ $//')"
fi

# ---- Keys typed while the run works are not shown ---------------------------------------------
# Nor are they left to the shell: the Enter among them would run the rest as
# a command.
new_run
start_pane 80 25 TERM=xterm-256color
start_long_run KEYS
tmx send-keys -t t "zqxzqx"
tmx send-keys -t t Enter
tmx send-keys -t t "zqx"
check "typed ahead: the run was still going" "" "$(cat "$work/rc" 2>/dev/null)"
resume_run
wait_for_file "$work/rc"
check "typed ahead: exit code" 0 "$(cat "$work/rc")"
wait_for_prompt
check "typed ahead: nothing of it anywhere in the pane" 0 "$(whole_pane | grep -c 'zqx')"
check_progress_screen "typed ahead"
check "typed ahead: the result shown" 1 "$(grep -c 'No discrepancies found.' "$work/rows")"

# The same with the keys read from elsewhere (a `while read` loop over a
# list, </dev/null): they still come from the terminal the screen is drawn
# on, and go neither into the frame nor to the shell.
new_run
start_pane 80 25 TERM=xterm-256color
start_long_run KEYS nokeys
tmx send-keys -t t "zqxzqx"
tmx send-keys -t t Enter
tmx send-keys -t t "zqx"
resume_run
wait_for_file "$work/rc"
check "typed ahead, no keyboard: exit code" 0 "$(cat "$work/rc")"
wait_for_prompt
check "typed ahead, no keyboard: nothing of it anywhere in the pane" 0 "$(whole_pane | grep -c 'zqx')"
check "typed ahead, no keyboard: the terminal in the user's modes" \
    "$(cat "$work/stty.before")" "$(cat "$work/stty.after")"

# Runs side by side on one terminal, their keys from /dev/null (xargs -P):
# each quiets the terminal the screens share, and one may find it quieted by
# another; when all have ended the terminal has its echo again.
new_run
start_pane 80 25 TERM=xterm-256color
for i in 1 2 3 4 5 6; do make_source "$dir/P$i.PRG" 2; done
cat >"$work/side.sh" <<SCRIPT
cd '$dir' || exit 1
ls *.PRG | xargs -P4 -n1 '$VORN'
status=\$?
stty -g >'$work/stty.after'
echo \$status >'$work/rc'
SCRIPT
tmx send-keys -t t "sh '$work/side.sh'" Enter
wait_for_file "$work/rc"
check "side by side: every run ended with 0" 0 "$(cat "$work/rc")"
check "side by side: the terminal in the user's modes" "$(cat "$work/stty.before")" "$(cat "$work/stty.after")"

# ---- A window too small, then large enough ------------------------------------------------------
# The notice is 42 characters: a 40-column window wraps it onto row 2.
new_run
cp "$ROOT/examples/TEST.PRG" "$dir/"
start_pane 40 12 TERM=xterm-256color
run_in_pane TEST
wait_for_text "Vorn needs 80 x 25"
check "40 x 12: the notice" "Vorn needs 80 x 25; this window is 40 x 12" "$(joined_screen | sed -n 1p)"
check "40 x 12: nothing but the notice" "Vorn needs 80 x 25; this window is 40 x12" \
    "$(screen | tr -d '\n' | sed 's/  *$//')"
check "40 x 12: the run waits at the intro" "" "$(cat "$work/rc" 2>/dev/null)"
tmx resize-window -t t -x 80 -y 25
wait_for_text "Press any key to continue."
check "resized to 80 x 25: the introductory screen" "$USAGE_LINE" "$(screen | sed -n 5p)"
check "resized to 80 x 25: no notice left" 0 "$(screen | grep -c 'Vorn needs')"
tmx send-keys -t t Enter
wait_for_file "$work/rc"
check "resized: exit code" 0 "$(cat "$work/rc")"
wait_for_prompt
check_progress_screen "resized"
check_files "resized: the final screen" "$ROOT/tests/e2e/expected/TEST.screen" "$work/rows"

# Small to the end: the run goes on and replaces the source. The result
# would never be seen, so below the notice the final screen comes as text,
# as a headless run prints it (the terminal wraps its lines), then the prompt.
new_run
cp "$ROOT/examples/TEST.PRG" "$dir/"
start_pane 40 12 TERM=xterm-256color
run_in_pane TEST
wait_for_text "Vorn needs 80 x 25"
tmx send-keys -t t Enter
wait_for_file "$work/rc"
check "small to the end: exit code" 0 "$(cat "$work/rc")"
check_files "small to the end: the sample is replaced" "$ROOT/tests/e2e/expected/TEST.out" "$dir/TEST.PRG"
wait_for_prompt
tmx capture-pane -p -J -S - -E - -t t | sed -n '/^Vorn needs 80 x 25; this window is 40 x 12$/,$p' >"$work/after_notice"
sed -n 2,26p "$work/after_notice" >"$work/rows"
check_files "small to the end: the final screen after the notice" "$ROOT/tests/e2e/expected/TEST.screen" "$work/rows"
check "small to the end: then the prompt" "$SHOWN_PROMPT" "$(sed -n 27p "$work/after_notice" | sed 's/ *$//')"

# Smaller while the screen is up: the notice comes back.
new_run
cp "$ROOT/examples/TEST.PRG" "$dir/"
start_pane 80 25 TERM=xterm-256color
run_in_pane TEST
wait_for_text "Press any key to continue."
tmx resize-window -t t -x 70 -y 25
wait_for_text "Vorn needs 80 x 25; this window is 70 x 25"
tmx send-keys -t t Enter
wait_for_file "$work/rc"
check "shrunk: exit code" 0 "$(cat "$work/rc")"
wait_for_prompt
tmx capture-pane -p -J -S - -E - -t t | sed -n '/^Vorn needs 80 x 25; this window is 70 x 25$/,$p' >"$work/after_notice"
sed -n 2,26p "$work/after_notice" >"$work/rows"
check_files "shrunk: the final screen after the notice" "$ROOT/tests/e2e/expected/TEST.screen" "$work/rows"
check "shrunk: then the prompt" "$SHOWN_PROMPT" "$(sed -n 27p "$work/after_notice" | sed 's/ *$//')"

# ---- Headless with the keys from the terminal: the screen before the wait ------------------------
# TERM=dumb (an editor's shell buffer), TERM unset, and standard output a
# pipe: the introductory screen is printed before it waits for Enter, then
# the final screen at the end, as plain text.
for how in TERM=dumb "" pipe; do
    case $how in
    pipe) what="output to a pipe" env=TERM=xterm-256color ;;
    "") what="TERM unset" env= ;;
    *) what=$how env=$how ;;
    esac
    new_run
    cp "$ROOT/examples/TEST.PRG" "$dir/"
    start_pane 80 60 $env
    [ "$how" = pipe ] && run_in_pane TEST pipe || run_in_pane TEST
    wait_for_text "Press any key to continue."
    check "$what: the intro is shown while it waits" "" "$(cat "$work/rc" 2>/dev/null)"
    check "$what: the usage line" 1 "$(screen | grep -cxF -- "$USAGE_LINE")"
    tmx send-keys -t t Enter
    wait_for_file "$work/rc"
    check "$what: exit code" 0 "$(cat "$work/rc")"
    wait_for_prompt
    check "$what: the final screen follows" 1 "$(screen | grep -c 'Discrepancies found as shown.')"
    check "$what: the intro was printed once" 1 "$(whole_pane | grep -c 'Press any key to continue.')"
    check "$what: no control sequence" 0 "$(tmx capture-pane -p -e -S - -t t | LC_ALL=C grep -c $'\e')"
    check_files "$what: the sample is replaced" "$ROOT/tests/e2e/expected/TEST.out" "$dir/TEST.PRG"
    check "$what: the pointer on standard error" "TEST.PRG:27: error: structure error at or above this line" \
        "$(head -n 1 "$work/err")"
done

finish
