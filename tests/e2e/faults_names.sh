# File names and arguments that could hurt: control characters in the name,
# which must be shown as code page 437 symbols and never reach the terminal
# as control bytes, and an argument of 4,000 characters.
source "$(dirname "$0")/lib.sh"

# ESC ] 0 ; is the start of a command that sets the window title; byte 155 is
# the 8-bit CSI; 1 and 127 are control characters too. 14 characters, so the
# whole name is used.
NAME=$'\e]0;P\x9b2J\x01\x7f.PRG'
# How code page 437 shows it.
GLYPHS='←]0;P¢2J☺⌂.PRG'

# ---- Headless ----------------------------------------------------------------------
# A run with discrepancies, so that the name is written in the result line and
# in the File out: field.
log=$(scratch)/log
if on_posix "Windows names hold no control characters"; then
    dir=$(scratch)
    printf 'IF x\r\n' >"$dir/$NAME"
    (cd "$dir" && timeout 300 "$VORN" "$NAME" </dev/null >"$log" 2>/dev/null)
    check "control name: exit code 0" 0 $?
    check "control name: the source is file.in" "$(printf 'IF x\r\n' | od -c)" "$(od -c <"$dir/file.in")"
    check "control name: the output under the name" "$(printf 'IF x\r\n   %s\x1a\x1a' "$MARKER" | od -c)" \
        "$(od -c <"$dir/$NAME")"
    check "control name: shown in the File out: field" "$GLYPHS" "$(at 7 54 67)"
    check "control name: shown in the result line" "Discrepancies found as shown. Search file $GLYPHS" "$(at 20 14 79)"
    check "control name: no control byte on standard output but the line ends" 0 \
        "$(LC_ALL=C tr -d '\n' <"$log" | LC_ALL=C tr -dc '\000-\037\177' | wc -c)"
    check "control name: the screen is text" ok "$(iconv -f UTF-8 -t UTF-8 <"$log" >/dev/null 2>&1 && echo ok)"
    check "control name: no C1 control in it" 0 "$(LC_ALL=C grep -c $'\xc2[\x80-\x9f]' "$log")"
fi

# A name that finds no file goes into the message of the failure path.
MISSING=$'\e[2J\x1a\e[5m.prg'
dir=$(scratch)
(cd "$dir" && timeout 300 "$VORN" "$MISSING" </dev/null >"$log" 2>/dev/null)
check "missing control name: exit code 0" 0 $?
check "missing control name: the message" 'Cannot assign file ←[2J→←[5m.prg - exiting Vorn.' "$(at 10 14 79)"
check "missing control name: no control byte on standard output but the line ends" 0 \
    "$(LC_ALL=C tr -d '\n' <"$log" | LC_ALL=C tr -dc '\000-\037\177' | wc -c)"
check "missing control name: no file made" "" "$(ls -A "$dir")"

# ---- On a terminal ---------------------------------------------------------------------
# Every byte the program sends to a terminal (a pseudo-terminal, through
# script) is recorded. Besides its own CSI sequences (ESC [ ... letter) there
# may be no control byte but the CR LF of the terminal's echo of Enter, and
# the name must come out as its glyphs.
if on_posix "a pseudo-terminal is a POSIX terminal; the Windows console is another host"; then
    if command -v script >/dev/null; then
        dir=$(scratch)
        printf 'IF x\r\n' >"$dir/$NAME"
        printf '%s' "$NAME" >"$dir/../name.$$"
        typescript=$(scratch)/typescript
        (cd "$dir" && printf '\r' | TERM=xterm LC_ALL=C.UTF-8 timeout 60 \
            script -q -e -c "'$VORN' \"\$(cat ../name.$$)\"" "$typescript" >/dev/null 2>&1)
        check "terminal, control name: exit code 0" 0 $?
        rm -f "$dir/../name.$$"
        check "terminal, control name: the source is file.in" "$(printf 'IF x\r\n' | od -c)" "$(od -c <"$dir/file.in")"
        # The recording without script's own first and last lines.
        sent=$(scratch)/sent
        perl -0777 -pe 's/\A[^\n]*\n//; s/\n?Script done[^\n]*\n?\z//' "$typescript" >"$sent"
        check "terminal, control name: something was drawn" yes "$([ "$(wc -c <"$sent")" -gt 2000 ] && echo yes)"
        check "terminal, control name: the name's glyphs were sent" 1 "$(grep -c -F -- "$GLYPHS" "$sent")"
        check "terminal, control name: no ESC but the program's own CSI sequences" 0 \
            "$(perl -0777 -ne 's/\e\[[0-9;?]*[A-Za-z]//g; s/\r\n//g; print' "$sent" | LC_ALL=C tr -dc '\000-\037\177' | wc -c)"
        check "terminal, control name: UTF-8 only" ok "$(iconv -f UTF-8 -t UTF-8 <"$sent" >/dev/null 2>&1 && echo ok)"
        check "terminal, control name: no C1 control" 0 "$(LC_ALL=C grep -c $'\xc2[\x80-\x9f]' "$sent")"
    else
        fail "script (util-linux) is needed for the terminal case"
    fi
fi

# ---- A 4,000-character argument ----------------------------------------------------------
# The name is cut to 14 characters; with no '.' left, the appended ".prg" is
# cut away too.
long=$(printf 'A%.0s' $(seq 4000))
dir=$(scratch)
(cd "$dir" && timeout 300 "$VORN" "$long" </dev/null >"$log" 2>/dev/null)
check "4,000 characters, no such file: exit code 0" 0 $?
check "4,000 characters, no such file: the message" "Cannot assign file AAAAAAAAAAAAAA - exiting Vorn." "$(at 10 14 79)"
check "4,000 characters, no such file: nothing made" "" "$(ls -A "$dir")"

# The file of the cut name exists: the run goes on and the name test (no
# '.') stops it before anything is renamed.
printf 'IF x\r\nENDIF\r\n' >"$dir/AAAAAAAAAAAAAA"
(cd "$dir" && printf '\n' | timeout 300 "$VORN" "$long" >"$log" 2>/dev/null)
check "4,000 characters, file there: exit code 0" 0 $?
check "4,000 characters, file there: the name test stops it" "Filename corruption - abort" "$(at 22 21 79)"
check "4,000 characters, file there: the source untouched" "$(printf 'IF x\r\nENDIF\r\n' | od -c)" "$(od -c <"$dir/AAAAAAAAAAAAAA")"
check "4,000 characters, file there: nothing renamed" "AAAAAAAAAAAAAA file.out" "$(ls "$dir" | tr '\n' ' ' | sed 's/ $//')"

# A long argument whose first 14 characters make a PRG name.
long=LONGNAME.PRG$(printf 'x%.0s' $(seq 3988))
dir=$(scratch)
printf 'IF x\r\ny\r\nENDIF\r\n' >"$dir/LONGNAME.PRGxx"
(cd "$dir" && timeout 300 "$VORN" "$long" </dev/null >"$log" 2>/dev/null)
check "4,000 characters with a PRG name: exit code 0" 0 $?
check "4,000 characters with a PRG name: the source is file.in" "$(printf 'IF x\r\ny\r\nENDIF\r\n' | od -c)" "$(od -c <"$dir/file.in")"
check "4,000 characters with a PRG name: replaced" "$(printf 'IF x\r\n   y\r\nENDIF\r\n\x1a\x1a' | od -c)" "$(od -c <"$dir/LONGNAME.PRGxx")"
check "4,000 characters with a PRG name: the File out: field" "LONGNAME.PRGxx" "$(at 7 54 67)"

finish
