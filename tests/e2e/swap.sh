# The swap when others touch the folder: an editor that saves while a run
# waits or works, two runs on one program, runs in a folder that cannot be
# locked, a break in the last flush, a kill between the swap's steps, a
# sticky folder, and the attributes the reformatted file keeps.
source "$(dirname "$0")/lib.sh"
posix_only "FIFOs, signals, other users and access control lists are POSIX's"

# An IF without its ENDIF, and what a run makes of it.
OPEN_IF=$'IF x\r\ny\r\n'
OPEN_IF_REFORMATTED=$'IF x\r\n   y\r\n   '"$MARKER"$'\x1a\x1a'
NEW_VERSION=$'* the user\'s new version\r\n'
tools=$(dirname "$VORN")/tests
slow_reads=$tools/vorn_slow_reads
slow_swap=$tools/vorn_slow_swap

first_line() { head -n 1 "$1"; }

# save DIR: an editor's save of T.PRG: a new file renamed over the old one.
save() {
    printf '%s' "$NEW_VERSION" >"$1/T.new"
    mv "$1/T.new" "$1/T.PRG"
}

# check_not_swapped WHAT DIR: the run found its source's name leading to the
# new version: nothing renamed, the reformatted old one left in file.out.
check_not_swapped() {
    check "$1: exit status 0" 0 "$rc"
    check "$1: the new version keeps the name" "$(text_bytes "$NEW_VERSION")" "$(bytes "$2/T.PRG")"
    check "$1: the reformatted old version in file.out" "$(text_bytes "$OPEN_IF_REFORMATTED")" \
        "$(bytes "$2/file.out")"
    check "$1: no file.in" none "$(bytes "$2/file.in")"
    check "$1: the message" "Not swapped: T.PRG changed during the run" "$(first_line "$err")"
}

# ---- An editor's save while the introductory screen waits --------------------------
dir=$(scratch)
out=$(scratch)
log=$out/log
err=$out/err
printf '%s' "$OPEN_IF" >"$dir/T.PRG"
mkfifo "$out/keys"
(cd "$dir" && exec timeout 20 "$VORN" T <"$out/keys" >"$log" 2>"$err") &
pid=$!
exec 3>"$out/keys"
poll holds_open "$pid" "$dir/T.PRG" || fail "a save during the intro: the run never opened T.PRG"
save "$dir"
printf '\n' >&3
exec 3>&-
wait "$pid"
rc=$?
check_not_swapped "a save during the intro" "$dir"

# ---- An editor's save while the run reads ----------------------------------------------
# Reads slowed down to 200 ms each: a source of four buffers takes a second.
many=$(scratch)/many
while [ "$(stat -c %s "$many" 2>/dev/null || echo 0)" -lt 200000 ]; do
    printf 'IF x\r\ny\r\nENDIF\r\n%.0s' $(seq 1 1000) >>"$many"
done
printf '%s' "$OPEN_IF" >>"$many"
# An editor saves as a new file renamed over the old one, or into the same
# file (its size and time of change then tell it). file.out is made before
# the first read: the run is reading from then on.
save_in_place() { printf '%s' "$NEW_VERSION" >"$1/T.PRG"; }
for entry in "a save mid-run|save" "a save in place|save_in_place"; do
    what=${entry%|*}
    dir=$(scratch)
    cp "$many" "$dir/T.PRG"
    (cd "$dir" && exec timeout 20 "$slow_reads" T </dev/null >"$log" 2>"$err") &
    pid=$!
    poll test -e "$dir/file.out" || fail "$what: the run never made file.out"
    "${entry#*|}" "$dir"
    wait "$pid"
    rc=$?
    check "$what: exit status 0" 0 "$rc"
    check "$what: the new version keeps the name" "$(text_bytes "$NEW_VERSION")" "$(bytes "$dir/T.PRG")"
    check "$what: no file.in" none "$(bytes "$dir/file.in")"
    check "$what: the message" "Not swapped: T.PRG changed during the run" "$(first_line "$err")"
    # The version renamed over was read whole: file.out is all of it.
    if [ "$what" = "a save mid-run" ]; then
        check "$what: file.out is the old version reformatted" 1 \
            "$(grep -c 'Structure error' "$dir/file.out")"
    fi
done

# ---- Two runs on one program at once ----------------------------------------------------
# The second waits for the first's lock, says so, and then finds the first's
# output under the name: it swaps nothing, and the original stays in file.in.
dir=$(scratch)
cp "$many" "$dir/T.PRG"
(cd "$dir" && exec timeout 30 "$slow_reads" T </dev/null >"$out/log1" 2>"$out/err1") &
first=$!
# The first holds the folder's lock once its file.out is there.
poll test -e "$dir/file.out" || fail "two runs at once: the first never made file.out"
(cd "$dir" && exec timeout 30 "$slow_reads" T </dev/null >"$out/log2" 2>"$out/err2") &
second=$!
wait "$first"
rc1=$?
wait "$second"
rc2=$?
check "two runs at once: both end with 0" "0 0" "$rc1 $rc2"
check "two runs at once: the original in file.in" "$(od -An -c "$many")" "$(bytes "$dir/file.in")"
check "two runs at once: the reformatted text under the name" 1 "$(grep -c 'Structure error' "$dir/T.PRG")"
check "two runs at once: the second said it waited" 1 \
    "$(grep -c 'Waiting for another run of Vorn in this folder to finish its files' "$out/err2")"
check "two runs at once: the second swapped nothing" "Not swapped: T.PRG changed during the run" \
    "$(grep -v Waiting "$out/err2" | head -n 1)"

# ---- A folder that cannot be locked ----------------------------------------------------
# Mode 733: an ordinary user may make files there but not read the folder,
# so it cannot be opened to lock it. Every run stops before it writes.
if can_be_nobody; then
    dir=$(scratch)
    for i in $(seq 1 60); do printf 'IF x = %d\r\ny\r\nENDIF\r\n' "$i" >"$dir/P$i.PRG"; done
    chmod 644 "$dir"/*.PRG
    chmod 733 "$dir"
    chmod 755 "$out"
    (cd "$dir" && seq 1 60 | xargs -P 16 -I{} sh -c \
        'setpriv --reuid=65534 --regid=65534 --clear-groups "$0" P{} </dev/null >/dev/null 2>>"$1"; echo $? >>"$2"' \
        "$VORN" "$out/err733" "$out/rc733")
    check "a folder of mode 733: every run refused with 5" "60" "$(grep -c '^5$' "$out/rc733")"
    check "a folder of mode 733: the message" 60 \
        "$(grep -c '^Runtime error 005 at locking the working directory\.$' "$out/err733")"
    chmod 755 "$dir"
    check "a folder of mode 733: nothing made" 60 "$(ls -A "$dir" | wc -l)"
    intact=0
    for i in $(seq 1 60); do
        [ "$(cat "$dir/P$i.PRG")" = "$(printf 'IF x = %d\r\ny\r\nENDIF\r' "$i")" ] && intact=$((intact + 1))
    done
    check "a folder of mode 733: every program whole" 60 "$intact"
else
    echo "note: not root or no setpriv; the mode 733 case is not run"
fi

# ---- A break in the last flush or in the swap ----------------------------------------------
# The flush and each step of the swap take 400 ms: a Ctrl-C in any of them is
# held back, the swap is made whole, and the screen and the exit status tell
# it as it happened.
for at in 0.2 0.9; do
    dir=$(scratch)
    printf '%s' "$OPEN_IF" >"$dir/T.PRG"
    (cd "$dir" && exec timeout 20 "$slow_swap" T </dev/null >"$log" 2>"$err") &
    pid=$!
    sleep "$at"
    kill -INT "$pid"
    wait "$pid"
    rc=$?
    check "a break at $at s: exit status 0" 0 "$rc"
    check "a break at $at s: the swap made" "$(text_bytes "$OPEN_IF_REFORMATTED")|$(text_bytes "$OPEN_IF")" \
        "$(bytes "$dir/T.PRG")|$(bytes "$dir/file.in")"
    check "a break at $at s: the header shows it" "File in: file.in          File out: T.PRG" \
        "$(sed -n 7p "$log" | sed 's/^║ *//; s/ *║$//')"
done

# ---- A kill between the swap's steps -------------------------------------------------------
# Whenever the process dies, the program's name holds the source or the
# reformatted text (and then file.in the source), and a later run in the
# folder, on another program, leaves it so.
for at in 0.2 0.6 1.0 1.4; do
    dir=$(scratch)
    printf '%s' "$OPEN_IF" >"$dir/T.PRG"
    printf 'x = 1\r\n' >"$dir/U.PRG"
    (cd "$dir" && exec "$slow_swap" T </dev/null >/dev/null 2>&1) &
    pid=$!
    sleep "$at"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    named=$(bytes "$dir/T.PRG")
    if [ "$named" = "$(text_bytes "$OPEN_IF_REFORMATTED")" ]; then
        check "a kill at $at s: the source in file.in" "$(text_bytes "$OPEN_IF")" "$(bytes "$dir/file.in")"
    else
        check "a kill at $at s: the source under its name" "$(text_bytes "$OPEN_IF")" "$named"
    fi
    (cd "$dir" && timeout 20 "$VORN" U </dev/null >/dev/null 2>&1)
    check "a kill at $at s: a later run leaves the program" "$named" "$(bytes "$dir/T.PRG")"
done

# ---- A sticky folder ------------------------------------------------------------------------
# In a folder with the sticky bit another user's program cannot lose its
# name: the swap is refused before it starts, and no second name of the
# program is left behind.
if can_be_nobody; then
    dir=$(scratch)
    chmod 1777 "$dir"
    printf '%s' "$OPEN_IF" >"$dir/T.PRG"
    chown 1:1 "$dir/T.PRG"
    chmod 666 "$dir/T.PRG"
    (cd "$dir" && as_nobody timeout 20 "$VORN" T </dev/null >"$log" 2>"$err")
    rc=$?
    check "a sticky folder: exit status 0" 0 "$rc"
    check "a sticky folder: the refusal" "Cannot rename filvar_1 to file.in" "$(first_line "$err")"
    check "a sticky folder: the program untouched" "$(text_bytes "$OPEN_IF")" "$(bytes "$dir/T.PRG")"
    check "a sticky folder: no second name" "1 none" "$(stat -c %h "$dir/T.PRG") $(bytes "$dir/file.in")"
else
    echo "note: not root or no setpriv; the sticky folder case is not run"
fi

# ---- Access control lists and extended attributes ---------------------------------------------
# The reformatted file keeps the source's, as editors keep them.
dir=$(scratch)
printf '%s' "$OPEN_IF" >"$dir/T.PRG"
if command -v setfacl >/dev/null && setfacl -m u:65534:rw "$dir/T.PRG" 2>/dev/null &&
    setfattr -n user.vorn.note -v kept "$dir/T.PRG" 2>/dev/null; then
    acl_before=$(cd "$dir" && getfacl -c T.PRG 2>/dev/null)
    run_log=$(scratch)
    (cd "$dir" && timeout 20 "$VORN" T </dev/null >"$run_log/log" 2>&1)
    check "attributes: the run swapped" "$(text_bytes "$OPEN_IF_REFORMATTED")" "$(bytes "$dir/T.PRG")"
    check "attributes: the access control list kept" "$acl_before" "$(cd "$dir" && getfacl -c T.PRG 2>/dev/null)"
    check "attributes: the extended attribute kept" kept \
        "$(getfattr --only-values -n user.vorn.note "$dir/T.PRG" 2>/dev/null)"
else
    echo "note: no setfacl/setfattr, or the file system keeps no ACLs or user attributes here; not run"
fi

finish
