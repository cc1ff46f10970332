# The POSIX host's own error paths, in the built program on the real host
# entries: a library preloaded in front of write(2) and close(2)
# (tests/tools/host_faults_preload.cpp) gives file.out's descriptor results
# that no real disk gives on demand.
#
# - A write that takes no byte and reports no error is a failed write: the
#   run ends with "Runtime error 101 at writing file.out.", exit status 101,
#   file.out goes, nothing is renamed and the source is whole; never a
#   success with a short file.out in the source's place.
# - A close that fails with EIO once every byte was written is reported as
#   "Cannot close filvar_2": the run reaches its end (exit status 0), file.out
#   keeps its name with the whole reformatted text, and the source keeps its
#   own.
source "$(dirname "$0")/lib.sh"
posix_only "a library preloaded into a POSIX program"
[ "$(uname -s)" = Linux ] || {
    echo "skipped on $(uname -s): the preloaded library needs Linux's /proc/self/fd"
    exit $skip_code
}

shim=$(dirname "$VORN")/tests/libvorn_host_faults.so
[ -f "$shim" ] || { echo "FAIL: the preloaded library is missing: $shim" >&2; exit 1; }

# A sanitizer build's runtime must come first among the libraries the
# program starts with: it is put before the shim in the preload list (the
# shim's calls then go on to the C library through it).
preload=$shim
asan_runtime=$(ldd "$VORN" 2>/dev/null | awk '$1 ~ /^libasan\.so/ { print $3; exit }')
[ -n "$asan_runtime" ] && preload="$asan_runtime $shim"
probe=$SCRATCH_ROOT/probe
if ! LD_PRELOAD=$preload "$VORN" --version >/dev/null 2>"$probe"; then
    echo "skipped: the program does not start with LD_PRELOAD=$preload here:"
    head -3 "$probe"
    exit $skip_code
fi

small_source=$SCRATCH_ROOT/small
printf '%s' "$SOURCE" >"$small_source"
# Past the 64 KiB of the output buffer: the first write comes while the run works.
big_source=$SCRATCH_ROOT/big
for i in $(seq 1 6000); do printf 'IF x = %d\r\ny = 1\r\nENDIF\r\n' "$i"; done >"$big_source"
[ "$(stat -c %s "$big_source")" -gt 131072 ] || fail "the big source is not past the buffer"

old_file_in=$SCRATCH_ROOT/old
printf 'from an earlier run' >"$old_file_in"


# run_faulty DIR VARIABLE=NAME: a headless run on T.PRG in DIR with the shim
# and that fault; sets rc, $log and $err (outside DIR).
run_faulty() {
    local out
    out=$(scratch)
    log=$out/log
    err=$out/err
    (cd "$1" && timeout 10 env LD_PRELOAD="$preload" "$2" "$VORN" T </dev/null >"$log" 2>"$err")
    rc=$?
}

# The reformatted text of each source, from a run without the shim.
reformatted() {
    local ref
    ref=$(scratch)
    cp "$1" "$ref/T.PRG"
    (cd "$ref" && timeout 10 "$VORN" T </dev/null >/dev/null 2>&1)
    echo "$ref/T.PRG"
}
small_out=$(reformatted "$small_source")
big_out=$(reformatted "$big_source")

# ---- A write that takes no byte ------------------------------------------------------
# With the source under the buffer the one write comes when file.out is
# closed; past it, while the run works. An old file.in stays as it was.
for size in small big; do
    source_file=${size}_source
    what="a write that takes no byte ($size source)"
    dir=$(scratch)
    cp "${!source_file}" "$dir/T.PRG"
    cp "$old_file_in" "$dir/file.in"
    run_faulty "$dir" VORN_FAULT_WRITE_NOTHING=file.out
    check "$what: exit status 101" 101 "$rc"
    check "$what: the report on standard error" "Runtime error 101 at writing file.out." \
        "$(cat "$err")"
    check "$what: the report on the screen" 1 \
        "$(tr -d '\n' <"$log" | grep -c 'Runtime error 101 at writing file.out.')"
    check "$what: no success shown" 0 "$(grep -c 'discrepancies found\|Discrepancies found' "$log")"
    check "$what: file.out removed, nothing renamed" "./T.PRG ./file.in " "$(listing "$dir")"
    check_files "$what: the source whole" "${!source_file}" "$dir/T.PRG"
    check_files "$what: the old file.in as it was" "$old_file_in" "$dir/file.in"
done

# ---- A close that fails after every byte ---------------------------------------------
for size in small big; do
    source_file=${size}_source
    expected=${size}_out
    what="a close of file.out that fails ($size source)"
    dir=$(scratch)
    cp "${!source_file}" "$dir/T.PRG"
    run_faulty "$dir" VORN_FAULT_CLOSE_EIO=file.out
    check "$what: the run reaches its end, exit status 0" 0 "$rc"
    check "$what: the failure on standard error" "Cannot close filvar_2" \
        "$(grep -v ': error: \|: note: ' "$err")"
    check "$what: nothing renamed" "./T.PRG ./file.out " "$(listing "$dir")"
    check_files "$what: the source whole" "${!source_file}" "$dir/T.PRG"
    check_files "$what: file.out holds the whole reformatted text" "${!expected}" "$dir/file.out"
    check "$what: the header fields stay empty" "" "$(at 7 27 39)$(at 7 54 67)"
done

# The shim does nothing to a file it is not asked about: a run with both
# faults set on another name swaps as ever.
dir=$(scratch)
cp "$small_source" "$dir/T.PRG"
(cd "$dir" && timeout 10 env LD_PRELOAD="$preload" VORN_FAULT_WRITE_NOTHING=other \
    VORN_FAULT_CLOSE_EIO=other "$VORN" T </dev/null >/dev/null 2>&1)
check "faults on another name: exit status 0" 0 $?
check_files "faults on another name: swapped" "$small_out" "$dir/T.PRG"
check "faults on another name: file.in and the source" "./T.PRG ./file.in " "$(listing "$dir")"

finish
