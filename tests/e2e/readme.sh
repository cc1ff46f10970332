# The README shows what the program prints: the final screen of a run on the
# shipped sample and a fragment before and after. Both are checked against
# fresh runs here, and the clean sample must give no discrepancies.
# tools/update-readme-screen.sh rewrites the blocks when the output changes.
source "$(dirname "$0")/lib.sh"

check_readme_blocks screen before after

# ---- The screen of the sample run ---------------------------------------------
dir=$(scratch)
cp "$ROOT/examples/TEST.PRG" "$dir/"
(cd "$dir" && "$VORN" TEST </dev/null >screen 2>err)
check "sample run exits 0" 0 $?
check "the run prints 25 lines" 25 "$(wc -l <"$dir/screen")"
readme_block screen >"$dir/readme-screen"
check "the README block is 25 lines" 25 "$(wc -l <"$dir/readme-screen")"
check_files "the README's screen is the program's" "$dir/readme-screen" "$dir/screen"
# What the README says about that screen.
check "the ENDIFs row is marked" "<----- Error" "$(columns "$(row "$dir/screen" 12)" 56 67)"
check "the stripped byte is marked" "<----- Bits stripped" "$(columns "$(row "$dir/screen" 17)" 56 75)"
check "the marker is in the reformatted sample" 1 "$(grep -c '~' "$dir/TEST.PRG")"
check_files "the original is file.in" "$ROOT/examples/TEST.PRG" "$dir/file.in"
while IFS= read -r line; do
    check "the README quotes the run's diagnostic: $line" 1 "$(grep -cxF -- "$line" "$ROOT/README.md")"
done <"$dir/err"
check "the run wrote diagnostics" 3 "$(wc -l <"$dir/err")"

# ---- The fragment before and after --------------------------------------------
# Run with CR LF line ends; compared without CRs, the two end characters and
# blanks at line ends (the last line of a run that leaves a structure open
# holds only blanks).
dir=$(scratch)
readme_block before | sed 's/$/\r/' >"$dir/BEFORE.PRG"
check "the before fragment is not empty" 1 "$([ -s "$dir/BEFORE.PRG" ] && echo 1)"
(cd "$dir" && "$VORN" BEFORE </dev/null >screen 2>err)
check "fragment run exits 0" 0 $?
tr -d '\r\032' <"$dir/BEFORE.PRG" | sed 's/ *$//' |
    awk '{ line[NR] = $0 } $0 != "" { last = NR } END { for (i = 1; i <= last; i++) print line[i] }' \
        >"$dir/after"
readme_block after >"$dir/readme-after"
check_files "the README's after block is the program's output" "$dir/readme-after" "$dir/after"
check "the README's claim: ENDIFs row marked" "<----- Error" "$(columns "$(row "$dir/screen" 12)" 56 67)"

# ---- The clean sample -------------------------------------------------------------
dir=$(scratch)
cp "$ROOT/examples/CLEAN.PRG" "$dir/"
(cd "$dir" && "$VORN" CLEAN </dev/null >screen 2>err)
check "clean run exits 0" 0 $?
check "no discrepancies" "No discrepancies found." "$(columns "$(row "$dir/screen" 21)" 21 43)"
check "no discrepancy lines" 0 "$(grep -c 'Discrepancies found' "$dir/screen")"
check "no marks" 0 "$(grep -c '<-' "$dir/screen")"
check "no marker in the output" 0 "$(grep -c '~' "$dir/CLEAN.PRG")"
check "the sample holds no byte above 127" 0 "$(LC_ALL=C grep -c $'[\x80-\xff]' "$ROOT/examples/CLEAN.PRG")"
check "every line of the sample ends with CR LF" \
    "$(grep -c '' "$ROOT/examples/CLEAN.PRG")" "$(grep -c $'\r$' "$ROOT/examples/CLEAN.PRG")"
check_files "the original is file.in" "$ROOT/examples/CLEAN.PRG" "$dir/file.in"
check "the sample is re-indented" 1 "$(cmp -s "$dir/file.in" "$dir/CLEAN.PRG" || echo 1)"
for k in DO_WHILE:9 ENDDO:10 IF:11 ENDIF:12 DO_CASE:13 ENDCASE:14 TEXT:15 ENDTEXT:16; do
    check "the sample has ${k%%:*}" 1 "$([ "$(columns "$(row "$dir/screen" "${k##*:}")" 53 53)" != 0 ] && echo 1)"
done
cp "$dir/CLEAN.PRG" "$dir/first"
(cd "$dir" && "$VORN" CLEAN </dev/null >/dev/null)
check_files "a second run changes nothing" "$dir/first" "$dir/CLEAN.PRG"

finish
