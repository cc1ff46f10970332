# The process killed with SIGKILL at random moments of a run on a 16 MiB
# source, 60 times: afterwards the source's bytes must be whole, under its own
# name or as file.in, and the source's name may only ever bear the whole
# source or the whole reformatted text, never a part of either.
#
# The moments are spread over the whole run, with a third of them late in it,
# where file.out is closed and the files change their names. The seed
# is printed; VORN_KILL_SEED=N repeats a sequence.
source "$(dirname "$0")/lib.sh"

runs=60
seed=${VORN_KILL_SEED:-$(( $(date +%s) % 32768 ))}
RANDOM=$seed
echo "seed $seed"

# The source: the clean sample, doubled until it is past 16 MiB, cut to
# exactly 16 MiB (the last line then has no line end), with bytes that lose
# their eighth bit here and there so that the reformatted text differs from
# the source in more than blanks.
work=$(scratch)
cp "$ROOT/examples/CLEAN.PRG" "$work/part"
printf '? "Stra\xdfe"\r\n' >>"$work/part"
while [ "$(stat -c %s "$work/part")" -lt 16777216 ]; do
    cat "$work/part" "$work/part" >"$work/double" && mv "$work/double" "$work/part"
done
head -c 16777216 "$work/part" >"$work/source" && rm "$work/part"

# A run that is not killed gives the reformatted text and the run's length.
ref=$(scratch)
cp "$work/source" "$ref/BIG.PRG"
start=$(date +%s%N)
(cd "$ref" && timeout 300 "$VORN" BIG </dev/null >/dev/null 2>&1)
check "the run without a kill exits 0" 0 $?
full_ns=$(( $(date +%s%N) - start ))
check_files "the run without a kill keeps the source as file.in" "$work/source" "$ref/file.in"
mv "$ref/BIG.PRG" "$work/reformatted"
check "the reformatted text is not the source" different \
    "$(cmp -s "$work/source" "$work/reformatted" || echo different)"
# The first run also fills the page cache and may be much slower than the
# killed ones: the kills are timed by the fastest of three.
for _ in 1 2; do
    again=$(scratch)
    cp "$work/source" "$again/BIG.PRG"
    start=$(date +%s%N)
    (cd "$again" && timeout 300 "$VORN" BIG </dev/null >/dev/null 2>&1)
    ns=$(( $(date +%s%N) - start ))
    [ "$ns" -lt "$full_ns" ] && full_ns=$ns
    rm -rf "$again"
done
echo "a whole run takes $(( full_ns / 1000000 )) ms"

# The state a kill may leave: whole bytes only, the source somewhere.
same() { [ -f "$1" ] && cmp -s "$1" "$2"; }
killed=0
finished=0
states=()
for n in $(seq 1 $runs); do
    dir=$(scratch)
    cp "$work/source" "$dir/BIG.PRG"
    if [ $((n % 3)) -eq 0 ]; then
        # Late: from 85 % of the run to a little past its end.
        delay_ns=$(( full_ns * 85 / 100 + full_ns * RANDOM / 32768 * 20 / 100 ))
    else
        delay_ns=$(( full_ns * RANDOM / 32768 * 11 / 10 ))
    fi
    (cd "$dir" && exec "$VORN" BIG </dev/null >/dev/null 2>&1) &
    pid=$!
    sleep "$(printf '%d.%09d' $((delay_ns / 1000000000)) $((delay_ns % 1000000000)))"
    kill -KILL "$pid" 2>/dev/null
    { wait "$pid"; } 2>/dev/null
    status=$?
    if [ "$status" -eq 137 ]; then killed=$((killed + 1)); elif [ "$status" -eq 0 ]; then finished=$((finished + 1)); fi
    # The machine's speed drifts: a run that ended before its kill shows that
    # runs are shorter now than measured, and the later kills are timed by it.
    if [ "$status" -eq 0 ] && [ "$delay_ns" -lt "$full_ns" ]; then full_ns=$delay_ns; fi
    what="run $n (killed after $((delay_ns / 1000000)) ms, exit status $status)"
    checks=$((checks + 1))
    if [ "$status" -ne 137 ] && [ "$status" -ne 0 ]; then
        fail "$what: the run ended otherwise than by the kill"
    fi
    checks=$((checks + 1))
    if ! same "$dir/BIG.PRG" "$work/source" && ! same "$dir/file.in" "$work/source"; then
        fail "$what: the source's bytes are neither under its own name nor in file.in"
    fi
    checks=$((checks + 1))
    if [ -e "$dir/BIG.PRG" ] && ! same "$dir/BIG.PRG" "$work/source" && ! same "$dir/BIG.PRG" "$work/reformatted"; then
        fail "$what: BIG.PRG holds neither the source nor the whole reformatted text"
    fi
    checks=$((checks + 1))
    if [ -e "$dir/file.in" ] && ! same "$dir/file.in" "$work/source"; then
        fail "$what: file.in holds something else than the source"
    fi
    if same "$dir/BIG.PRG" "$work/reformatted"; then state=replaced
    elif [ -e "$dir/BIG.PRG" ] && [ -e "$dir/file.in" ]; then state=linked
    elif [ -e "$dir/file.in" ]; then state=moved
    else state=untouched; fi
    states+=("$state")
    extra=$(cd "$dir" && ls -A | grep -v -x -e BIG.PRG -e file.in -e file.out)
    check "$what: no other file" "" "$extra"
    rm -rf "$dir"
done
echo "$killed runs killed, $finished ran to their end before the kill"
echo "states left: $(printf '%s\n' "${states[@]}" | sort | uniq -c | tr -s ' \n' ' ')"
# A sequence that never caught a run would prove nothing.
check "most runs were killed before their end" yes "$([ $killed -ge $((runs / 2)) ] && echo yes)"

finish
