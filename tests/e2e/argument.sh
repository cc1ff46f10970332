# The first argument names the source as the shell passed it: blanks in it
# are part of the name, and further arguments are ignored.
source "$(dirname "$0")/lib.sh"

OTHER=$'DO WHILE a\r\nb\r\nENDDO\r\n'

# arguments (one per |) | the name shown in the File out: field
cases=(
    'MY FILE.PRG|MY FILE.PRG'
    'MY FILE|MY FILE.PRG'
    'MY FILE.PRG|MY.PRG|MY FILE.PRG'
)
for entry in "${cases[@]}"; do
    IFS='|' read -r -a fields <<<"$entry"
    shown=${fields[-1]}
    unset 'fields[-1]'
    what="arguments $(printf '[%s]' "${fields[@]}")"
    dir=$(scratch)
    log=$(scratch)/log
    printf '%s' "$SOURCE" >"$dir/MY FILE.PRG"
    printf '%s' "$OTHER" >"$dir/MY.PRG"
    (cd "$dir" && timeout 60 "$VORN" "${fields[@]}" </dev/null >"$log" 2>/dev/null)
    check "$what: exit code 0" 0 $?
    check "$what: the file with the blank is reformatted" "$(text_bytes "$REFORMATTED")" \
        "$(bytes "$dir/MY FILE.PRG")"
    check "$what: its original is file.in" "$(text_bytes "$SOURCE")" "$(bytes "$dir/file.in")"
    check "$what: MY.PRG is left alone" "$(text_bytes "$OTHER")" "$(bytes "$dir/MY.PRG")"
    check "$what: the File out: field" "$shown" "$(at 7 54 67)"
    check "$what: no discrepancies" "No discrepancies found." "$(at 21 21 43)"
done

finish
