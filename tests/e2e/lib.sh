# Helpers for the end-to-end tests. Each test script is run as
#   bash tests/e2e/NAME.sh PATH/TO/vorn SOURCE_ROOT
# and sources this file.
set -uo pipefail

VORN=$(realpath "$1")
ROOT=$(realpath "$2")
failures=0
checks=0

# Every scratch directory lives in one parent, removed when the test ends
# (scratch runs in a subshell, so it cannot keep a list of its own).
SCRATCH_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/vorn-e2e.XXXXXX")
scratch() { mktemp -d "$SCRATCH_ROOT/run.XXXXXX"; }

# at_exit COMMAND: one more step for the end of the test, however it ends (a
# process to end, a file system to unmount, a file outside the scratch root),
# taken before the scratch directories go, last added first.
exit_steps=()
at_exit() { exit_steps=("$1" "${exit_steps[@]}"); }
cleanup() {
    local step
    for step in "${exit_steps[@]}"; do eval "$step" 2>/dev/null; done
    [ -n "$tmux_socket" ] && tmx kill-server 2>/dev/null
    chmod -R u+rwx "$SCRATCH_ROOT" 2>/dev/null
    rm -rf "$SCRATCH_ROOT"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# check DESCRIPTION EXPECTED ACTUAL
check() {
    checks=$((checks + 1))
    if [ "$2" != "$3" ]; then
        fail "$1"
        echo "  expected: $(printf '%q' "$2")" >&2
        echo "  actual:   $(printf '%q' "$3")" >&2
    fi
}

# check_files DESCRIPTION EXPECTED_FILE ACTUAL_FILE
check_files() {
    checks=$((checks + 1))
    if ! cmp -s "$2" "$3"; then
        fail "$1"
        diff <(od -c "$2") <(od -c "$3") | head -20 >&2
    fi
}

# bytes FILE: the file's bytes, one character each (od -c), or "none".
bytes() { if [ -f "$1" ]; then od -An -c "$1"; else echo none; fi; }

# text_bytes TEXT: the text's bytes, as bytes gives a file's.
text_bytes() { printf '%s' "$1" | od -An -c; }

# listing DIR: every name below DIR, in byte order, each followed by a blank.
listing() { (cd "$1" && find . -mindepth 1 | sort | tr '\n' ' '); }

# What vorn writes after the first line on which the structure goes wrong.
MARKER=' ~ <---- Structure error at or above this point.'

# The source most runs take (CR LF, as a PRG file has it), and what a run
# makes of it.
SOURCE=$'IF x\r\ny\r\nENDIF\r\n'
REFORMATTED=$'IF x\r\n   y\r\nENDIF\r\n\x1a\x1a'

# run DIR ARG...: vorn headless in DIR with ARG..., standard input
# /dev/null (or the text of $run_input, when it is set); its screen log in
# $log, its standard error in $err, its exit status in $rc. Each run has
# files of its own; it may take $run_seconds (60).
run() {
    local dir=$1 out
    shift
    out=$(scratch)
    log=$out/log
    err=$out/err
    if [ -n "${run_input+set}" ]; then
        (cd "$dir" && printf '%s' "$run_input" |
            timeout "${run_seconds:-60}" "$VORN" "$@" >"$log" 2>"$err")
    else
        (cd "$dir" && timeout "${run_seconds:-60}" "$VORN" "$@" </dev/null >"$log" 2>"$err")
    fi
    rc=$?
}

# Row R (from 1) of a headless screen log.
row() { sed -n "${2}p" "$1"; }

# Columns FROM..TO (from 1) of a text, counted in characters.
export LC_ALL=C.UTF-8
columns() {
    local text=$1
    printf '%s' "${text:$(($2 - 1)):$(($3 - $2 + 1))}"
}

# at ROW FROM TO: those columns of that row of the screen log $log, without
# the blanks after them.
at() { columns "$(row "$log" "$1")" "$2" "$3" | sed 's/ *$//'; }
# The header's File in: and File out: fields of the screen log $log.
header_fields() { printf '%s|%s' "$(at 7 27 39)" "$(at 7 54 67)"; }

# ---- The README's blocks ------------------------------------------------------------
# readme_block NAME: the lines of block NAME of the README (between
# <!-- NAME:begin --> and <!-- NAME:end -->), without its fence lines.
# check_readme_blocks NAME...: each block is in the README once.
readme_block() {
    awk -v begin="<!-- $1:begin -->" -v end="<!-- $1:end -->" '
        $0 == end { inside = 0 }
        inside && !/^```/ { print }
        $0 == begin { inside = 1 }' "$ROOT/README.md"
}
check_readme_blocks() {
    local name
    for name in "$@"; do
        check "README has one $name block" "1 1" \
            "$(grep -cxF "<!-- $name:begin -->" "$ROOT/README.md") $(grep -cxF "<!-- $name:end -->" "$ROOT/README.md")"
    done
}

# The system the program under test runs on: posix, or windows for a Windows
# build run under wine (CTest sets it). What only one system does is tested
# on that one:
#   posix_only REASON     ends a script on any other host, as a skipped test
#   windows_only REASON   the same the other way round
#   on_posix REASON       true on a POSIX host; elsewhere says that the section
#                         it guards is skipped, and why
VORN_E2E_HOST=${VORN_E2E_HOST:-posix}
skip_code=77
posix_only() {
    [ "$VORN_E2E_HOST" = posix ] && return 0
    echo "skipped on $VORN_E2E_HOST: $*"
    exit $skip_code
}
windows_only() {
    [ "$VORN_E2E_HOST" = windows ] && return 0
    echo "skipped on $VORN_E2E_HOST: $*"
    exit $skip_code
}
on_posix() {
    [ "$VORN_E2E_HOST" = posix ] && return 0
    echo "skipped on $VORN_E2E_HOST: $*"
    return 1
}

# as_nobody COMMAND...: the command as the user and group nobody (65534),
# without other groups: another user of a shared machine.
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
# can_be_nobody: true where a test may run the program as that user: as
# root, with setpriv, and with the program within that user's reach.
can_be_nobody() { [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && as_nobody test -x "$VORN"; }

# ---- A terminal: a private tmux server -------------------------------------------
# tmux_start: a server of this script's own, with a session that lives for
# the whole test, so that ending one pane's session never races a new one
# against the server's own exit. It goes when the test ends.
tmux_socket=
tmx() { tmux -L "$tmux_socket" -f /dev/null "$@"; }
tmux_start() {
    command -v tmux >/dev/null || { echo "tmux is needed for this test" >&2; exit 1; }
    tmux_socket="vorn-e2e-$(basename "$0" .sh)-$$"
    tmx new-session -d -s keeper "sleep 3600"
    tmx set-option -g status off >/dev/null
}

# poll COMMAND...: true as soon as the command succeeds, false after
# $poll_seconds (60): every wait is bounded, and a loaded machine only makes
# the test slower. It tries every $poll_interval seconds (0.1).
poll() {
    local end=$((SECONDS + ${poll_seconds:-60}))
    until "$@"; do
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep "${poll_interval:-0.1}"
    done
}
# holds_open PID FILE: the program that PID (timeout, say) started, or PID
# itself, has FILE open (Linux's /proc): the run has opened its source.
holds_open() {
    local run fd target
    target=$(realpath "$2")
    for run in $(pgrep -P "$1") "$1"; do
        for fd in /proc/"$run"/fd/*; do
            [ "$(readlink "$fd" 2>/dev/null)" = "$target" ] && return 0
        done
    done
    return 1
}
wait_for_file() {
    poll test -s "$1" && return 0
    fail "timed out waiting for $1"
    return 1
}

# The visible rows of the pane t.
screen() { tmx capture-pane -p -t t; }
screen_has() { screen | grep -qF -- "$1"; }
wait_for_text() {
    poll screen_has "$1" && return 0
    fail "timed out waiting for '$1' on the screen"
    screen >&2
    return 1
}

finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures of $checks checks failed" >&2
        exit 1
    fi
    echo "$checks checks passed"
}
