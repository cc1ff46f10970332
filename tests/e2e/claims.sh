# More of what README.md, doc/vorn.1 and CONTRIBUTING.md claim, each checked
# by a run or against the sources where a run cannot show it: the demo's
# final screen in an 80 x 25 window, a headless log that also takes the
# screens printed at a wait, what the structure check judges by the depth,
# counts past 16 bits, and the headers the other folders use.
source "$(dirname "$0")/lib.sh"

# ---- The depth decides what is still open ---------------------------------------------
# A stray closer lowers the depth: an IF left open after a stray ENDIF is not
# seen as open, and the counts agree; after a stray ENDDO they do not.
check_source() {
    local dir
    dir=$(scratch)
    printf '%s' "$1" >"$dir/T.PRG"
    run "$dir" --check T
}
check_source $'ENDIF\r\nIF x\r\ny\r\n'
check "a stray ENDIF before an unclosed IF: not reported" "0|" "$rc|$(cat "$err")"
check_source $'ENDDO\r\nIF x\r\ny\r\n'
check "a stray ENDDO before an unclosed IF: reported" 1 "$rc"
check "... the IF named" "T.PRG:2: note: the IF opened here is never closed" "$(tail -n 1 "$err")"

# ---- Counts are not 16 bits ---------------------------------------------------------------
dir=$(scratch)
for i in $(seq 1 40000); do printf 'IF x\r\n'; done >"$dir/T.PRG"
(cd "$dir" && timeout 60 "$VORN" --check T </dev/null >"$dir/screen" 2>/dev/null)
check "40000 IFs show as 40000" "Total Number of IFs - 40000" "$(sed -n 11p "$dir/screen" | sed 's/^║ *//; s/ *║$//')"
check "... the mark after the count on the ENDIFs row" "Total Number of ENDIFs - 0  <----- Error" \
    "$(sed -n 12p "$dir/screen" | sed 's/^║ *//; s/ *║$//')"

# ---- The headers other folders include -------------------------------------------------------
# CONTRIBUTING names the headers of src/platform that the other folders use.
used=$(cd "$ROOT/src" && grep -rhoE '#include "platform/[a-z0-9_]+\.h"' run input analysis format screens |
    sed 's/.*platform\///; s/"//' | sort -u | paste -sd' ')
named=$(grep -A3 'The other folders include' "$ROOT/CONTRIBUTING.md" | grep -oE '`[a-z0-9_]+\.h`' |
    tr -d '`' | sort -u | paste -sd' ')
check "CONTRIBUTING names the platform headers the other folders include" "$used" "$named"
check "CONTRIBUTING's list of what CI runs has the Windows stage" 1 \
    "$(grep -A3 'Everything CI runs' "$ROOT/CONTRIBUTING.md" | grep -c 'Windows stage')"

# ---- A log of a headless run whose keys come from a terminal ------------------------------------
# `vorn T >log` at a terminal: the screen printed before the wait goes to the
# log too, which then holds the introductory and the final screen.
if on_posix "a pseudo-terminal is a POSIX terminal" && command -v script >/dev/null; then
    dir=$(scratch)
    printf 'IF x\r\nENDIF\r\n' >"$dir/T.PRG"
    (cd "$dir" && printf '\n' | TERM=xterm timeout 20 script -q -e -c "'$VORN' T >log" /dev/null >"$dir/terminal")
    check ">log at a terminal: the log holds two screens, 50 lines" 50 "$(wc -l <"$dir/log")"
    check ">log at a terminal: the first is the introductory screen" 1 \
        "$(head -n 25 "$dir/log" | grep -c 'Press any key to continue.')"
    check ">log at a terminal: nothing of the screens on the terminal" 0 \
        "$(grep -c 'Press any key\|Total Number' "$dir/terminal")"
fi

# ---- The demo in an 80 x 25 window ---------------------------------------------------------------
# Its final screen stays whole above the shell's prompt: the frame's top on
# the window's first row, the prompt on its last. The demo runs in a copy of
# the parts of the tree it uses, with a stand-in for cmake whose build puts
# the program under test in build/; the first build says that it builds.
if [ "$VORN_E2E_HOST" = posix ] && command -v tmux >/dev/null; then
    demo=$(scratch)
    mkdir -p "$demo/tools" "$demo/examples" "$demo/bin" "$demo/tmp"
    cp "$ROOT/tools/demo.sh" "$demo/tools/"
    cp "$ROOT/examples/TEST.PRG" "$demo/examples/"
    cat >"$demo/bin/cmake" <<STUB
#!/bin/sh
case "\$*" in *--build*) mkdir -p build && ln -sf '$VORN' build/vorn ;; esac
STUB
    chmod +x "$demo/bin/cmake"
    tmux_start
    tmx new-session -d -x 80 -y 25 -s t \
        "env -i PATH=$demo/bin:$PATH HOME=$HOME TMPDIR=$demo/tmp LANG=C.UTF-8 TERM=xterm bash --norc --noprofile"
    tmx send-keys -t t "PS1='demo> '; cd '$demo' && clear && tools/demo.sh" Enter
    wait_for_text 'Press any key'
    check "the demo: the first build said it builds" 1 \
        "$(tmx capture-pane -p -S - -t t | grep -c 'Building Vorn in build/')"
    tmx send-keys -t t Enter
    demo_prompt_is_last() { [ "$(screen | grep -v '^ *$' | tail -n 1)" = 'demo>' ]; }
    poll demo_prompt_is_last
    pane=$(screen)
    check "the demo: the frame's top on the window's first row" 1 \
        "$(printf '%s\n' "$pane" | head -n 1 | grep -c '^╔═')"
    check "the demo: the frame's bottom stays" 1 "$(printf '%s\n' "$pane" | grep -c '^╚═')"
    check "the demo: the prompt on the last row" 'demo>' "$(printf '%s\n' "$pane" | tail -n 1 | sed 's/ *$//')"
    check "the demo: the results where it said" 1 "$(ls "$demo"/tmp/vorn-demo.*/file.in 2>/dev/null | wc -l)"
else
    echo "note: no tmux, or not POSIX; the demo is not run"
fi

finish
