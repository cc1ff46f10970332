# A source whose read fails with EIO: the run ends with "Runtime error 100 at
# reading ..." on the screen and on standard error, exit status 100, the
# source untouched under its own name and no file.in. A link to
# /proc/self/mem shows it on Linux: it opens as a regular file, and its
# first read fails with EIO.
source "$(dirname "$0")/lib.sh"

if ! [ -r /proc/self/mem ] || dd if=/proc/self/mem bs=1 count=1 2>/dev/null | grep -q .; then
    echo "no /proc/self/mem that fails its first read: skipped"
    finish
    exit 0
fi

# source kind | argument | the folder's entries afterwards
for kind in "link|T|T.PRG file.in file.out sub" "link in a subfolder|sub/T|file.in file.out sub"; do
    IFS='|' read -r what argument entries <<<"$kind"
    dir=$(scratch)
    mkdir "$dir/sub"
    ln -s /proc/self/mem "$dir/$argument.PRG"
    printf 'from an earlier run' >"$dir/file.in"
    (cd "$dir" && timeout 20 "$VORN" "$argument" </dev/null >"$dir/../screen" 2>"$dir/../err")
    check "$what: exit status 100" 100 $?
    check "$what: on standard error" "Runtime error 100 at reading $argument.PRG." \
        "$(cat "$dir/../err")"
    check "$what: on the screen" 1 "$(grep -c "Runtime error 100 at" "$dir/../screen")"
    check "$what: no result line" 0 "$(grep -c 'discrepancies\|Discrepancies' "$dir/../screen")"
    check "$what: the source is still the link" /proc/self/mem "$(readlink "$dir/$argument.PRG")"
    check "$what: the old file.in is as it was" "from an earlier run" "$(cat "$dir/file.in")"
    check "$what: nothing renamed" "$entries" \
        "$(cd "$dir" && ls | tr '\n' ' ' | sed 's/ $//')"
done

finish
