# The work files file.out and file.in, and the source, as a user's folder may
# hold them: links of either kind, FIFOs, devices, sockets, names that differ
# only in letter case, a source of restricted mode or of another owner. The
# run writes only a new file.out of its own, deletes only a file.in it may
# (never what a link leads to), never waits in an open, and the reformatted
# text takes the source's mode and owner.
#
# Then what may go wrong on the way: a write of file.out that fails (past
# ulimit -f, on a full tmpfs where the test may mount one) is the fatal
# write error however small the source; a line too long to hold is runtime
# error 8; and runs in one folder take turns on its lock, so runs started
# together give the files of runs one after another.
source "$(dirname "$0")/lib.sh"
posix_only "links, FIFOs, sockets, modes and owners of a POSIX file system"

# The modes the checks expect of the files the script and the runs make.
umask 022

# The kind of an entry, not following links: file, link, fifo, socket, ...
kind() { stat -c %F "$1" 2>/dev/null || echo none; }
# How often the text stands on the screen in $log, read as one line: a report
# written at the cursor may wrap onto the next row.
on_screen() { tr -d '\n' <"$log" | grep -o -F "$1" | wc -l; }

# check_swapped WHAT DIR NAME: the run ended well, NAME holds the reformatted
# text as a plain file of its own, file.in the source, and no file.out is left.
check_swapped() {
    check "$1: exit code 0" 0 "$rc"
    check "$1: the reformatted text under the source's name" "$(text_bytes "$REFORMATTED")" "$(bytes "$2/$3")"
    check "$1: the source's name is a regular file" "regular file" "$(kind "$2/$3")"
    check "$1: one name only" 1 "$(stat -c %h "$2/$3")"
    check "$1: the source is file.in" "$(text_bytes "$SOURCE")" "$(bytes "$2/file.in")"
    check "$1: no file.out left" none "$(kind "$2/file.out")"
    check "$1: result" "No discrepancies found." "$(at 21 21 79)"
}

# ---- file.out as a link, a FIFO, a socket ------------------------------------
# Whatever the entry file.out is, it goes (the entry, never what it leads to)
# and the run writes a new file of its own.
for case in "link elsewhere" "link to /dev/null" "link to /dev/full" "dangling link" "hard link" \
    FIFO device socket; do
    dir=$(scratch)
    mkdir "$dir/elsewhere"
    printf 'precious' >"$dir/elsewhere/victim"
    printf '%s' "$SOURCE" >"$dir/T.PRG"
    case $case in
    "link elsewhere") ln -s elsewhere/victim "$dir/file.out" ;;
    "link to /dev/null") ln -s /dev/null "$dir/file.out" ;;
    "link to /dev/full") ln -s /dev/full "$dir/file.out" ;;
    "dangling link") ln -s elsewhere/not-yet "$dir/file.out" ;;
    "hard link") ln "$dir/elsewhere/victim" "$dir/file.out" ;;
    FIFO) mkfifo "$dir/file.out" ;;
    device)
        # The device /dev/null is (1,3); a run that opened it would lose the text.
        if ! mknod "$dir/file.out" c 1 3 2>/dev/null; then
            echo "note: mknod refused; the device file.out case is not run"
            continue
        fi
        ;;
    socket) perl -MIO::Socket::UNIX -e 'IO::Socket::UNIX->new(Local => $ARGV[0], Listen => 1) or die' "$dir/file.out" ;;
    esac
    run "$dir" T
    check_swapped "file.out a $case" "$dir" T.PRG
    check "file.out a $case: what it led to is untouched" precious "$(cat "$dir/elsewhere/victim")"
    check "file.out a $case: nothing made elsewhere" "./T.PRG ./elsewhere ./elsewhere/victim ./file.in " "$(listing "$dir")"
done
check "/dev/null is still the device" "character special file" "$(kind /dev/null)"
check "/dev/full is still the device" "character special file" "$(kind /dev/full)"

# ---- Names that differ only in case -------------------------------------------
# The user's FILE.IN and File.Out are files of their own: neither is deleted,
# written or renamed.
dir=$(scratch)
printf '%s' "$SOURCE" >"$dir/T.PRG"
printf 'mine' >"$dir/FILE.IN"
printf 'mine too' >"$dir/File.Out"
run "$dir" T
check_swapped "a FILE.IN and a File.Out of the user's" "$dir" T.PRG
check "FILE.IN untouched" mine "$(cat "$dir/FILE.IN")"
check "File.Out untouched" "mine too" "$(cat "$dir/File.Out")"

# A case twin of the source: TEST.PRG and test.prg. The argument TEST finds
# TEST.PRG (the first of them in byte order); test.prg does not take the name
# TEST.PRG gives up, and stays as it is. Run after run, nothing is lost.
dir=$(scratch)
printf '%s' "$SOURCE" >"$dir/TEST.PRG"
printf 'twin\r\n' >"$dir/test.prg"
run "$dir" TEST
check_swapped "a case twin of the source" "$dir" TEST.PRG
check "the case twin untouched" "$(text_bytes $'twin\r\n')" "$(bytes "$dir/test.prg")"
check "the case twin: the File out: field" "TEST.PRG" "$(at 7 54 67)"
run "$dir" TEST
check "a case twin, second run: exit code 0" 0 "$rc"
check "a case twin, second run: the output again" "$(text_bytes "$REFORMATTED")" "$(bytes "$dir/TEST.PRG")"
check "a case twin, second run: the first output is file.in" "$(text_bytes "$REFORMATTED")" "$(bytes "$dir/file.in")"
check "a case twin, second run: the twin untouched" "$(text_bytes $'twin\r\n')" "$(bytes "$dir/test.prg")"
# The exact spelling is taken when it exists.
run "$dir" test.prg
check "the twin by its exact name: exit code 0" 0 "$rc"
check "the twin by its exact name: reformatted" "$(text_bytes $'twin\r\n\x1a\x1a')" "$(bytes "$dir/test.prg")"
check "the twin by its exact name: TEST.PRG untouched" "$(text_bytes "$REFORMATTED")" "$(bytes "$dir/TEST.PRG")"
check "the twin by its exact name: nothing else" "./TEST.PRG ./file.in ./test.prg " "$(listing "$dir")"

# A source given in another case than it bears is found, and keeps its spelling.
dir=$(scratch)
printf '%s' "$SOURCE" >"$dir/INVOICE.PRG"
run "$dir" invoice
check_swapped "the source found without regard to case" "$dir" INVOICE.PRG
check "the source found without regard to case: no other spelling made" "./INVOICE.PRG ./file.in " "$(listing "$dir")"

# ---- A source that is no regular file ----------------------------------------
# A FIFO, a device (through a link) or a socket cannot be assigned: the
# ordinary failure path, at once; nothing is made or changed.
for case in FIFO "link to /dev/zero" "link to /dev/null" socket; do
    dir=$(scratch)
    case $case in
    FIFO) mkfifo "$dir/S.PRG" ;;
    "link to /dev/zero") ln -s /dev/zero "$dir/S.PRG" ;;
    "link to /dev/null") ln -s /dev/null "$dir/S.PRG" ;;
    socket) perl -MIO::Socket::UNIX -e 'IO::Socket::UNIX->new(Local => $ARGV[0], Listen => 1) or die' "$dir/S.PRG" ;;
    esac
    before=$(kind "$dir/S.PRG")
    run "$dir" S
    check "a $case as the source: exit code 0" 0 "$rc"
    check "a $case as the source: the message" "Cannot assign file S.prg - exiting Vorn." "$(at 10 14 79)"
    check "a $case as the source: nothing made" "./S.PRG " "$(listing "$dir")"
    check "a $case as the source: left as it was" "$before" "$(kind "$dir/S.PRG")"
done

# ---- file.in that is no regular file -----------------------------------------
# A FIFO, a device or a link to a FIFO named file.in is never opened and not
# deleted: the source's rename to file.in then fails, and so does the second
# rename (the source still bears its name). Nothing is lost; the text stays
# in file.out.
mknod_ok=yes
for case in FIFO device "link to a FIFO"; do
    dir=$(scratch)
    printf '%s' "$SOURCE" >"$dir/T.PRG"
    case $case in
    FIFO) mkfifo "$dir/file.in" ;;
    device) mknod "$dir/file.in" c 1 3 2>/dev/null || { mknod_ok=no; continue; } ;;
    "link to a FIFO")
        mkfifo "$dir/pipe"
        ln -s pipe "$dir/file.in"
        ;;
    esac
    before=$(kind "$dir/file.in")
    run "$dir" T
    check "file.in a $case: exit code 0" 0 "$rc"
    check "file.in a $case: kept" "$before" "$(kind "$dir/file.in")"
    check "file.in a $case: the source untouched" "$(text_bytes "$SOURCE")" "$(bytes "$dir/T.PRG")"
    check "file.in a $case: the text stays in file.out" "$(text_bytes "$REFORMATTED")" "$(bytes "$dir/file.out")"
    check "file.in a $case: discrepancies" "Discrepancies found as shown. Search file T.PRG" "$(at 20 14 79)"
    check "file.in a $case: both header fields stay empty" "|" "$(header_fields | tr -d ' ')"
done
[ $mknod_ok = yes ] || echo "note: mknod refused; the device file.in case is not run"

# A link named file.in that leads to a regular file is removed as an entry;
# the file it led to stays.
dir=$(scratch)
mkdir "$dir/elsewhere"
printf 'precious' >"$dir/elsewhere/old"
printf '%s' "$SOURCE" >"$dir/T.PRG"
ln -s elsewhere/old "$dir/file.in"
run "$dir" T
check_swapped "file.in a link to a file elsewhere" "$dir" T.PRG
check "file.in a link to a file elsewhere: that file untouched" precious "$(cat "$dir/elsewhere/old")"

# ---- Mode and owner ----------------------------------------------------------
# The reformatted text takes the source's permission bits, whatever the umask
# (022 here), and as root its owner and group.
for mode in 600 640 751 444; do
    dir=$(scratch)
    printf '%s' "$SOURCE" >"$dir/T.PRG"
    chmod "$mode" "$dir/T.PRG"
    run "$dir" T
    check_swapped "a source of mode $mode" "$dir" T.PRG
    check "a source of mode $mode: the output's mode" "$mode" "$(stat -c %a "$dir/T.PRG")"
    check "a source of mode $mode: file.in's mode" "$mode" "$(stat -c %a "$dir/file.in")"
done
if [ "$(id -u)" = 0 ]; then
    dir=$(scratch)
    printf '%s' "$SOURCE" >"$dir/T.PRG"
    chown 4321:8765 "$dir/T.PRG"
    chmod 640 "$dir/T.PRG"
    run "$dir" T
    check_swapped "a source of another owner" "$dir" T.PRG
    check "a source of another owner: the output's owner, group and mode" "4321:8765 640" \
        "$(stat -c '%u:%g %a' "$dir/T.PRG")"
else
    echo "note: not root; the owner case is not run"
fi

# The set-ID bits too, which a write clears when the writer may not keep them
# (no CAP_FSETID): a run as an ordinary user (nobody, from root) on its own
# source of mode 6755 sets them again after the last write.
if can_be_nobody; then
    dir=$(scratch)
    chmod 777 "$dir"
    printf '%s' "$SOURCE" >"$dir/T.PRG"
    chown 65534:65534 "$dir/T.PRG"
    chmod 6755 "$dir/T.PRG"
    out=$(scratch)
    chmod 777 "$out"
    log=$out/log
    (cd "$dir" && umask 022 && as_nobody timeout 20 "$VORN" T </dev/null >"$log" 2>/dev/null)
    rc=$?
    check_swapped "a set-ID source of an ordinary user" "$dir" T.PRG
    check "a set-ID source of an ordinary user: the output's mode" 6755 "$(stat -c %a "$dir/T.PRG")"
else
    echo "note: not root, no setpriv, or the program out of an ordinary user's reach; the set-ID case is not run"
fi

# ---- A write of file.out that fails -----------------------------------------
# However a write of file.out fails, and wherever it shows (while the run
# writes, or only when the last buffer is written out as the file is closed,
# the whole output of a source under the 64 KiB buffer), the run ends with
# "Runtime error 101 at writing file.out.", exit status 101: nothing renamed,
# the source whole under its name, no success shown.

# A source under the output buffer (small) and one past it (big).
small_source=$(scratch)/small
for i in $(seq 1 1200); do printf 'IF x = %d\r\ny = 1\r\nENDIF\r\n' "$i"; done >"$small_source"
big_source=$(scratch)/big
for i in $(seq 1 12000); do printf 'IF x = %d\r\ny = 1\r\nENDIF\r\n' "$i"; done >"$big_source"
[ "$(stat -c %s "$small_source")" -lt 65536 ] || fail "the small source is not under the buffer"
[ "$(stat -c %s "$big_source")" -gt 200000 ] || fail "the big source is not past the buffer"

# check_write_failed WHAT DIR LISTING: the run in DIR on S.PRG (a copy of
# $expected_source) ended with the fatal write error, and DIR holds LISTING:
# what it held before. The incomplete file.out went with the error, so that
# the disk it filled is free again at once.
check_write_failed() {
    check "$1: exit status 101" 101 "$rc"
    check "$1: the report on the screen" 1 "$(on_screen 'Runtime error 101 at writing file.out.')"
    check "$1: the report on standard error" "Runtime error 101 at writing file.out." "$(cat "$err")"
    check_files "$1: the source whole under its name" "$expected_source" "$2/S.PRG"
    check "$1: nothing renamed" "$3" "$(listing "$2")"
    check "$1: no result message" 0 "$(($(on_screen 'No discrepancies found') + $(on_screen 'Discrepancies found as shown')))"
    check "$1: both header fields stay empty" "|" "$(header_fields | tr -d ' ')"
}

# Past the file size limit (ulimit -f, in KiB blocks; 16 KiB leaves room for
# the screen log): SIGXFSZ would end the process, but the write fails as on a
# full disk.
for size in small big; do
    expected_source=$(scratch)/$size
    [ $size = small ] && cp "$small_source" "$expected_source" || cp "$big_source" "$expected_source"
    dir=$(scratch)
    cp "$expected_source" "$dir/S.PRG"
    out=$(scratch)
    log=$out/log
    err=$out/err
    (cd "$dir" && ulimit -f 16 && timeout 20 "$VORN" S </dev/null >"$log" 2>"$err")
    rc=$?
    check_write_failed "a $size source past ulimit -f" "$dir" "./S.PRG "
done

# On a full file system: a tmpfs of its own, filled up after the source is
# written (as root, where the test may mount one).
mounted=()
unmount_all() {
    local m
    for m in "${mounted[@]}"; do umount "$m" 2>/dev/null || umount -l "$m"; done
}
at_exit unmount_all
full=$(scratch)
if mount -t tmpfs -o size=1m,mode=0755 vorn-full "$full" 2>/dev/null; then
    mounted+=("$full")
    for size in small big; do
        expected_source=$(scratch)/$size
        [ $size = small ] && cp "$small_source" "$expected_source" || cp "$big_source" "$expected_source"
        rm -rf "${full:?}"/*
        dir=$full
        cp "$expected_source" "$dir/S.PRG"
        dd if=/dev/zero of="$dir/filler" bs=4096 2>/dev/null
        check "a full tmpfs ($size source): nothing left free" 0 "$(df --output=avail "$dir" | tail -1 | tr -d ' ')"
        # What file.out can take: the filler's last block given back.
        truncate -s -8192 "$dir/filler"
        free_before=$(df --output=avail "$dir" | tail -1 | tr -d ' ')
        run "$dir" S
        check_write_failed "a $size source on a full disk" "$dir" "./S.PRG ./filler "
        check "a $size source on a full disk: the space file.out took is free again" \
            "$free_before" "$(df --output=avail "$dir" | tail -1 | tr -d ' ')"
    done
else
    echo "note: cannot mount a tmpfs (root only); the full-disk cases run under ulimit -f only"
fi

# ---- Runaway input -------------------------------------------------------------
# A line is held up to 64 MiB (67,108,864 bytes, its line end included); a
# longer one ends the run with runtime error 8 (not enough memory) before it
# takes the host's memory, and nothing is renamed. Made sparse: no disk
# space for the NUL bytes.
dir=$(scratch)
truncate -s $((64 * 1024 * 1024 - 1)) "$dir/L.PRG"
printf '\n' >>"$dir/L.PRG"
run "$dir" L
check "a line of exactly 64 MiB: exit status 0" 0 "$rc"
check "a line of exactly 64 MiB: the reformatted text" $((64 * 1024 * 1024 + 2)) "$(stat -c %s "$dir/L.PRG")"
check "a line of exactly 64 MiB: its end" "$(printf '\0\n\032\032' | od -An -c)" "$(tail -c 4 "$dir/L.PRG" | od -An -c)"
rm -f "$dir/L.PRG" "$dir/file.in"

for case in "a line one byte past 64 MiB" "a sparse file of 8 GiB"; do
    dir=$(scratch)
    if [ "$case" = "a sparse file of 8 GiB" ]; then
        truncate -s 8G "$dir/L.PRG"
    else
        truncate -s $((64 * 1024 * 1024)) "$dir/L.PRG"
        printf '\n' >>"$dir/L.PRG"
    fi
    before=$(stat -c %s "$dir/L.PRG")
    run "$dir" L
    check "$case: exit status 8" 8 "$rc"
    check "$case: the report" "Runtime error 008 at reading L.PRG." "$(cat "$err")"
    check "$case: the report on the screen" 1 "$(on_screen 'Runtime error 008 at reading L.PRG.')"
    check "$case: the source as it was" "$before" "$(stat -c %s "$dir/L.PRG")"
    check "$case: nothing renamed" "./L.PRG ./file.out " "$(listing "$dir")"
    rm -rf "$dir"
done

# Memory that runs out before the longest line is reached is the same error:
# a line of 48 MiB under a limit of 40 MB of address space. (Skipped where the
# program cannot start under the limit, as in the sanitizer build.)
dir=$(scratch)
printf '%s' "$SOURCE" >"$dir/T.PRG"
out=$(scratch)
if (cd "$dir" && ulimit -v 40000 && timeout 20 "$VORN" T </dev/null >"$out/log" 2>&1); then
    rm -f "$dir/file.in"
    truncate -s $((48 * 1024 * 1024)) "$dir/L.PRG"
    log=$out/log
    err=$out/err
    (cd "$dir" && ulimit -v 40000 && timeout 20 "$VORN" L </dev/null >"$log" 2>"$err")
    rc=$?
    check "memory running out: exit status 8" 8 "$rc"
    check "memory running out: the report" "Runtime error 008 at reading L.PRG." "$(cat "$err")"
    check "memory running out: nothing renamed" "./L.PRG ./T.PRG ./file.out " "$(listing "$dir")"
else
    echo "note: the program does not start under ulimit -v 40000; the memory case is not run"
fi

# ---- Runs in one folder ----------------------------------------------------------
# A run holds a lock on its working directory (flock, no lock file) from
# before it creates file.out until its swap is done; another run in that
# folder waits for it.

# hold_lock DIR: a process that holds the lock on DIR until it is killed; sets
# holder to its id, once it holds the lock.
hold_lock() {
    local ready
    ready=$(scratch)/ready
    perl -MFcntl=:flock -e 'open(my $d, "<", $ARGV[0]) or die "open: $!";
        flock($d, LOCK_EX) or die "flock: $!"; open(my $r, ">", $ARGV[1]); close $r; sleep 60' \
        "$1" "$ready" &
    holder=$!
    for _ in $(seq 1 200); do [ -e "$ready" ] && return; sleep 0.05; done
    fail "the lock holder did not start"
}

# start_run DIR ARGUMENT: a headless run in the background; sets pid, $log, $err.
start_run() {
    local out
    out=$(scratch)
    log=$out/log
    err=$out/err
    (cd "$1" && umask 022 && exec timeout 20 "$VORN" "$2" </dev/null >"$log" 2>"$err") &
    pid=$!
}

# A run waits while the folder is locked, makes nothing meanwhile, and goes on
# when the lock is given up.
dir=$(scratch)
printf '%s' "$SOURCE" >"$dir/T.PRG"
hold_lock "$dir"
start_run "$dir" T
sleep 0.5
check "a locked folder: the run waits" running "$(kill -0 "$pid" 2>/dev/null && echo running)"
check "a locked folder: nothing made while it waits" "./T.PRG " "$(listing "$dir")"
kill "$holder"
wait "$holder" 2>/dev/null
wait "$pid"
rc=$?
check_swapped "a locked folder, then given up" "$dir" T.PRG

# Ctrl-C ends the wait: exit status 255, nothing made or changed.
dir=$(scratch)
printf '%s' "$SOURCE" >"$dir/T.PRG"
hold_lock "$dir"
start_run "$dir" T
sleep 0.3
kill -INT "$pid"
wait "$pid"
rc=$?
kill "$holder"
wait "$holder" 2>/dev/null
check "a break during the wait: exit status 255" 255 "$rc"
check "a break during the wait: nothing made or changed" "./T.PRG " "$(listing "$dir")"
check "a break during the wait: the source untouched" "$(text_bytes "$SOURCE")" "$(bytes "$dir/T.PRG")"

# A run killed while it holds the lock leaves none behind: the next run in the
# folder does not wait (bounded by run's timeout). The killed run is killed
# mid-way through a source of some 60 MB, once file.out is there.
many_lines=$(scratch)/many
for i in $(seq 1 20); do cat "$big_source"; done >"$many_lines"
huge=$(scratch)/huge
for i in $(seq 1 9); do cat "$many_lines"; done >"$huge"
dir=$(scratch)
cp "$huge" "$dir/BIG.PRG"
printf '%s' "$SOURCE" >"$dir/T.PRG"
(cd "$dir" && exec "$VORN" BIG </dev/null >/dev/null 2>&1) &
pid=$!
for _ in $(seq 1 1000); do [ -e "$dir/file.out" ] && break; sleep 0.002; done
kill -KILL "$pid"
wait "$pid" 2>/dev/null
check "a run killed with the lock: killed mid-way" 137 $?
run "$dir" T
check "after a run killed with the lock: the next run ends" 0 "$rc"
check "after a run killed with the lock: its swap" "$(text_bytes "$REFORMATTED")" "$(bytes "$dir/T.PRG")"
check "after a run killed with the lock: the big source untouched" same \
    "$(cmp -s "$huge" "$dir/BIG.PRG" && echo same)"
rm -rf "$dir" "$huge"

# Two runs started together, a big source and a small one, 20 times: the same
# files as runs one after the other (in either order: file.in is the source of
# the run that came second), and both report success. The small run starts a
# moment after the big one, while that one is still at work.
ref=$(scratch)
cp "$many_lines" "$ref/BIG.PRG"
printf '%s' "$SOURCE" >"$ref/TEST.PRG"
(cd "$ref" && "$VORN" BIG </dev/null >/dev/null 2>&1 && "$VORN" TEST </dev/null >/dev/null 2>&1)
check "one run after the other: both reformatted" "$(text_bytes "$REFORMATTED")" "$(bytes "$ref/TEST.PRG")"
sources=$(scratch)
printf '%s' "$SOURCE" >"$sources/TEST.PRG"
overlapped=0
for n in $(seq 1 20); do
    dir=$(scratch)
    cp "$many_lines" "$dir/BIG.PRG"
    cp "$sources/TEST.PRG" "$dir/TEST.PRG"
    state=$(scratch)
    (
        cd "$dir" && timeout 60 "$VORN" BIG </dev/null >"$state/big.log" 2>&1
        echo $? >"$state/big.rc"
        date +%s%N >"$state/big.end"
    ) &
    sleep "0.00$((n % 10))"
    date +%s%N >"$state/small.start"
    (
        cd "$dir" && timeout 60 "$VORN" TEST </dev/null >"$state/small.log" 2>&1
        echo $? >"$state/small.rc"
    ) &
    wait
    [ "$(cat "$state/small.start")" -lt "$(cat "$state/big.end")" ] && overlapped=$((overlapped + 1))
    if cmp -s "$dir/file.in" "$many_lines"; then second=BIG
    elif cmp -s "$dir/file.in" "$sources/TEST.PRG"; then second=TEST
    else second=neither; fi
    check "two runs at once, pair $n" \
        "0 0 | BIG.PRG as one after the other | TEST.PRG as one after the other | file.in a source | ./BIG.PRG ./TEST.PRG ./file.in | 2 successes" \
        "$(cat "$state/big.rc") $(cat "$state/small.rc") | BIG.PRG $(cmp -s "$ref/BIG.PRG" "$dir/BIG.PRG" && echo as one after the other) | TEST.PRG $(cmp -s "$ref/TEST.PRG" "$dir/TEST.PRG" && echo as one after the other) | file.in $([ $second != neither ] && echo a source) | $(listing "$dir" | sed 's/ $//') | $(cat "$state/big.log" "$state/small.log" | grep -c 'No discrepancies found') successes"
    rm -rf "$dir" "$state"
done
echo "two runs at once: $overlapped of 20 pairs overlapped"
check "two runs at once: most pairs overlapped" yes "$([ $overlapped -ge 10 ] && echo yes)"

# Many runs over one folder in parallel (xargs -P), each on a source of its
# own: every source reformatted, as by one run after another.
dir=$(scratch)
ref=$(scratch)
originals=$(scratch)
for i in $(seq 1 16); do
    head -c $((i * 40000)) "$big_source" >"$originals/P$i.PRG"
    printf 'ENDIF\r\n' >>"$originals/P$i.PRG"
    cp "$originals/P$i.PRG" "$dir/P$i.PRG"
    cp "$originals/P$i.PRG" "$ref/P$i.PRG"
    (cd "$ref" && "$VORN" "P$i" </dev/null >/dev/null 2>&1)
done
# xargs gives each run /dev/null as its standard input.
(cd "$dir" && seq 1 16 | sed 's/^/P/' | xargs -P 8 -I{} timeout 60 "$VORN" {} >/dev/null 2>&1)
check "xargs -P: every run ended well" 0 $?
wrong=""
for i in $(seq 1 16); do cmp -s "$ref/P$i.PRG" "$dir/P$i.PRG" || wrong+=" P$i.PRG"; done
check "xargs -P: every source reformatted as one after another" "" "$wrong"
found=none
for i in $(seq 1 16); do cmp -s "$originals/P$i.PRG" "$dir/file.in" && found=source; done
check "xargs -P: file.in is one of the sources" source "$found"
check "xargs -P: no file.out" none "$(kind "$dir/file.out")"

finish
