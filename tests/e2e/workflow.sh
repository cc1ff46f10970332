# Where users plug Vorn in: the README's recipes for a CI job, GitHub's
# problem matcher, pre-commit, Vim and VS Code, each taken from its marked
# block of README.md (<!-- NAME:begin --> ... <!-- NAME:end -->) and run
# against real output of the program, so that the recipes and the tested
# strings cannot drift apart. The pre-commit hooks of .pre-commit-hooks.yaml
# are run by pre-commit itself. A tool that is not installed skips its
# section and says so; the Emacs recipes are not run (Emacs is not installed
# where the tests run).
source "$(dirname "$0")/lib.sh"
posix_only "the recipes run POSIX tools (vim, pre-commit, python3, patch) on the program"

check_readme_blocks ci gh-matcher pre-commit vim emacs vscode

# `vorn` on PATH, as the recipes call it.
bin=$(scratch)
ln -s "$VORN" "$bin/vorn"
export PATH=$bin:$PATH

# What a run writes for file $1: a headless run on a copy in a scratch folder.
run_output() {
    local dir
    dir=$(scratch)
    cp "$1" "$dir/T.PRG"
    (cd "$dir" && "$VORN" T </dev/null >/dev/null 2>&1)
    cat "$dir/T.PRG"
}

# ---- The fixtures --------------------------------------------------------------------
# A tree of faulty sources in folders (one with a blank in its name), each
# with a different finding, and the diagnostics a check of the tree gives,
# as PATH|LINE|SEVERITY|MESSAGE in the order they come.
make_faulty_tree() {
    mkdir -p "$1/src/sub dir/deep"
    cp "$ROOT/examples/TEST.PRG" "$1/src/Bad.prg"
    printf '? "caf\xe9"\r\n? "\xe9t\xe9"\r\n' >"$1/src/bits.prg"
    printf 'DO CASE\r\nIF x\r\nCASE 1\r\nENDIF\r\nENDCASE\r\n' >"$1/src/case.prg"
    printf 'DO WHILE .T.\nSKIP\n' >"$1/src/open.prg"
    printf '* a ~ here\r\n? 2\r\nENDDO\r\n' >"$1/src/sub dir/deep/Tilde.PRG"
    printf 'ELSE\r\n? 1\r\n' >"$1/src/sub dir/else.prg"
}
expected_diagnostics=$(
    cat <<'EOF'
src/Bad.prg|27|error|structure error at or above this line
src/Bad.prg|8|note|the IF opened here is still open
src/Bad.prg|29|error|1 byte with the eighth bit set, on this line
src/bits.prg|1|error|3 bytes with the eighth bit set, the first on this line
src/case.prg|3|error|structure error at or above this line
src/case.prg|2|note|the CASE on line 3 is inside the IF opened here, not directly in a DO CASE
src/open.prg|3|error|structure error at or above this line
src/open.prg|1|note|the DO WHILE opened here is never closed
src/sub dir/deep/Tilde.PRG|4|error|structure error at or above this line (no marker was written: the ~ on line 1 withdrew it)
src/sub dir/deep/Tilde.PRG|3|note|the ENDDO here closes no open structure
src/sub dir/else.prg|1|error|structure error at or above this line
src/sub dir/else.prg|1|note|this ELSE has no IF around it
EOF
)
expected_errors=$(grep '|error|' <<<"$expected_diagnostics")

faulty=$(scratch)
make_faulty_tree "$faulty"
# A path that names nothing adds its own line, which no matcher may take.
(cd "$faulty" && vorn --check src missing.prg >/dev/null 2>diagnostics)
check "the check of the faulty tree exits 2 (a path names nothing)" 2 $?
check "the check's lines: the diagnostics, the missing path, the summary" \
    "$(($(wc -l <<<"$expected_diagnostics") + 2))" "$(wc -l <"$faulty/diagnostics")"
check "the missing path is told" 1 "$(grep -cxF 'vorn: missing.prg: no such file or folder' "$faulty/diagnostics")"

# A tree as Vorn writes it: the clean sample after a run, at the top and in a folder.
clean=$(scratch)
mkdir -p "$clean/src/forms"
run_output "$ROOT/examples/CLEAN.PRG" >"$clean/CLEAN.PRG"
cp "$clean/CLEAN.PRG" "$clean/src/forms/entry.prg"

# ---- What --diff does to one file ----------------------------------------------------
# Two faults of --diff are checked apart from the tree checks that meet them,
# so that a failure says which: a file a run leaves as it is gets no diff,
# and a diff has its hunks, not only the two header lines.
sound=$(scratch)
run_output "$ROOT/examples/CLEAN.PRG" >"$sound/C.PRG"
cp "$ROOT/examples/TEST.PRG" "$sound/T.PRG"
(cd "$sound" && vorn --diff C.PRG >C.diff 2>/dev/null)
check "diff: a file a run leaves as it is passes" 0 $?
check "diff: ... and gets no diff" "" "$(cat "$sound/C.diff")"
(cd "$sound" && vorn --diff T.PRG >T.diff 2>/dev/null)
check "diff: a file a run changes fails" 1 $?
check "diff: ... and gets its hunks" 1 "$(grep -c '^@@ ' "$sound/T.diff")"

# ---- The CI job's commands -----------------------------------------------------------
ci_check=$(readme_block ci | grep -- '--check')
ci_diff=$(readme_block ci | grep -- '--diff')
check "the CI block has one check and one diff command" "1 1" \
    "$(grep -c . <<<"$ci_check") $(grep -c . <<<"$ci_diff")"

# ci_status DIR COMMAND: the exit status of the command run in DIR.
ci_status() { (cd "$1" && bash -c "$2" >/dev/null 2>&1) && echo 0 || echo $?; }
check "CI: the check fails on the faulty tree" 1 "$(ci_status "$faulty" "$ci_check")"
check "CI: the check passes on the clean tree" 0 "$(ci_status "$clean" "$ci_check")"
check "CI: the diff fails on the faulty tree" 1 "$(ci_status "$faulty" "$ci_diff")"
check "CI: the diff passes on a tree as Vorn writes it" 0 "$(ci_status "$clean" "$ci_diff")"
# check_applied COMMAND: the README's CI diff, made in a copy of the faulty
# tree and applied there by COMMAND, gives every file as a run writes it.
check_applied() {
    local applied file relative
    applied=$(scratch)
    make_faulty_tree "$applied/before"
    (cd "$applied/before" && bash -c "$ci_diff" >/dev/null 2>&1)
    cp -r "$applied/before" "$applied/after"
    (cd "$applied/after" && $1 <vorn.diff) >/dev/null 2>&1
    check "CI: $1 applies vorn.diff" 0 $?
    while IFS= read -r -d '' file; do
        relative=${file#"$applied/before/"}
        run_output "$file" >"$applied/expected"
        check_files "CI: after $1, $relative is as a run writes it" \
            "$applied/expected" "$applied/after/$relative"
    done < <(find "$applied/before/src" -type f -print0)
}
# A diff of "." finds ./src/...; git apply refuses a path with a "." part.
check "CI: the diff's headers name the files without ./" 0 \
    "$(cd "$faulty" && bash -c "$ci_diff" >/dev/null 2>&1; grep -c '^--- a/\./' vorn.diff)"
for applier in "patch|patch -p1 -s" "git|git apply"; do
    tool=${applier%%|*}
    if command -v "$tool" >/dev/null; then
        check_applied "${applier#*|}"
    else
        echo "$tool is not installed: the CI diff is not applied with it"
    fi
done

# ---- The problem matchers (VS Code, GitHub) ------------------------------------------
# matcher_results JSON_FILE PATTERN_PATH: the matcher's regular expression
# applied to every line of the faulty tree's diagnostics; PATH|LINE|SEVERITY|MESSAGE
# for each line it takes. PATTERN_PATH leads from the JSON's top to the
# pattern, as keys and list indexes joined by '/'.
matcher_results() {
    python3 - "$1" "$2" "$faulty/diagnostics" <<'EOF'
import json, re, sys

data = json.load(open(sys.argv[1]))
for step in sys.argv[2].split("/"):
    data = data[int(step)] if isinstance(data, list) else data[step]
pattern = re.compile(data["regexp"])
for line in open(sys.argv[3], encoding="utf-8").read().splitlines():
    match = pattern.search(line)
    if not match:
        continue
    group = lambda key: match.group(data[key]) if key in data else "error"
    print("|".join([group("file"), group("line"), group("severity"), group("message")]))
EOF
}

if command -v python3 >/dev/null; then
    matchers=$(scratch)
    readme_block vscode >"$matchers/tasks.json"
    readme_block gh-matcher >"$matchers/gh.json"
    check "VS Code: the task runs vorn --check on the file" "vorn --check \${file}" \
        "$(python3 -c 'import json, sys; t = json.load(open(sys.argv[1]))["tasks"][0]; print(t["command"], *t["args"])' \
            "$matchers/tasks.json" 2>&1)"
    check "VS Code: its matcher takes every error and note line, with file, line, severity, message" \
        "$expected_diagnostics" "$(matcher_results "$matchers/tasks.json" tasks/0/problemMatcher/pattern 2>&1)"
    check "GitHub: its matcher takes every error line, and no note" \
        "$expected_errors" "$(matcher_results "$matchers/gh.json" problemMatcher/0/pattern/0 2>&1)"
else
    echo "python3 is not installed: the problem matchers are not checked"
fi

# ---- Vim ---------------------------------------------------------------------------------
# vim_session DIR SCRIPT...: Vim without any user setup, in ex mode, in DIR,
# with the README's setup sourced, running the lines of SCRIPT.
vim_session() {
    local dir=$1
    shift
    printf '%s\n' "$@" >"$dir/session.vim"
    (cd "$dir" && timeout 60 vim -Nu NONE -i NONE -es -c 'source vorn.vim' -c 'source session.vim' \
        </dev/null >/dev/null 2>&1)
}
# The quickfix list as PATH|LINE|TYPE|TEXT lines, written to qf.txt.
qf_out="call writefile(map(getqflist(), {_, e -> bufname(e.bufnr) . '|' . e.lnum . '|' . e.type . '|' . e.text}), 'qf.txt')"
# The diagnostics with Vim's one-letter types.
vim_types() { sed 's/|error|/|e|/; s/|note|/|n|/'; }

if command -v vim >/dev/null; then
    readme_block vim >"$faulty/vorn.vim"
    # The errorformat on the tree's diagnostics: every error and note line an
    # entry at its file and line, nothing else.
    cp "$ROOT/examples/TEST.PRG" "$faulty/A.PRG"
    vim_session "$faulty" 'edit A.PRG' 'cgetfile diagnostics' "$qf_out" 'qall!'
    check "Vim: cgetfile makes an entry of each error and note line" \
        "$(vim_types <<<"$expected_diagnostics")" "$(cat "$faulty/qf.txt" 2>&1)"
    # :make on a file at the top: Vorn also prints the screen, which the
    # errorformat drops.
    rm -f "$faulty/qf.txt"
    vim_session "$faulty" 'edit A.PRG' 'silent make!' "$qf_out" 'qall!'
    check "Vim: :make gives the file's error and note lines, and nothing of the screen" \
        "$(printf '%s\n' 'A.PRG|27|e|structure error at or above this line' \
            'A.PRG|8|n|the IF opened here is still open' \
            'A.PRG|29|e|1 byte with the eighth bit set, on this line')" "$(cat "$faulty/qf.txt" 2>&1)"

    # The formatter: :VornFormat and :w write what a run writes, for a source
    # with CR LF line ends and one with LF; gq gives the buffer the same text.
    format=$(scratch)
    cp "$faulty/vorn.vim" "$format/"
    cp "$ROOT/examples/TEST.PRG" "$format/DOS.PRG"
    tr -d '\r' <"$ROOT/examples/TEST.PRG" >"$format/unix.prg"
    for name in DOS.PRG unix.prg; do
        run_output "$format/$name" >"$format/$name.run"
        vim_session "$format" "edit $name" 'VornFormat' "write! $name.vorn" \
            "call writefile(getline(1, '\$'), '$name.lines')" 'edit!' 'normal! gggqG' \
            "call writefile(getline(1, '\$'), '$name.gq')" 'qall!'
        check_files "Vim: $name after :VornFormat and :w is what a run writes" "$format/$name.run" "$format/$name.vorn"
        check "Vim: $name through gq: the buffer holds the text of :VornFormat" \
            "$(cat "$format/$name.lines" 2>&1)" "$(cat "$format/$name.gq" 2>&1)"
    done
    check "Vim: the formatted buffer holds no diagnostic" 0 "$(cat "$format/DOS.PRG.gq" | grep -c 'error:')"

    # A failing vorn -: a line over 64 MiB is runtime error 8. :VornFormat
    # leaves the buffer as it was and says so; gq takes the incomplete output.
    {
        printf 'IF x\r\n'
        head -c 67108865 /dev/zero | tr '\0' x
        printf '\r\nENDIF\r\n'
    } >"$format/LONG.PRG"
    vim_session "$format" 'edit LONG.PRG' 'redir! > LONG.messages' 'VornFormat' 'redir END' \
        'write! LONG.vorn' 'edit!' 'silent normal! gggqG' 'write! LONG.gq' 'qall!'
    check_files "Vim: after a failing vorn -, :VornFormat leaves the buffer as it was" \
        "$format/LONG.PRG" "$format/LONG.vorn"
    check "Vim: :VornFormat tells the runtime error's number" 1 \
        "$(grep -c 'vorn - failed with exit status 8; the buffer is unchanged' "$format/LONG.messages")"
    check "Vim: gq puts the incomplete output in the buffer (as the README warns)" 1 \
        "$([ "$(stat -c %s "$format/LONG.gq")" -lt "$(stat -c %s "$format/LONG.PRG")" ] && echo 1)"
    rm -f "$format/LONG."*
else
    echo "vim is not installed: the Vim recipes are not checked"
fi

# ---- pre-commit ------------------------------------------------------------------------
# The hooks of .pre-commit-hooks.yaml, from a scratch repository that holds
# that file at a commit tagged v1.1.0, run in a sample project.
if command -v pre-commit >/dev/null && command -v git >/dev/null; then
    export PRE_COMMIT_HOME=$SCRATCH_ROOT/pre-commit-home
    export GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@example.org
    export GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@example.org
    export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
    hooks=$(scratch)
    cp "$ROOT/.pre-commit-hooks.yaml" "$hooks/"
    (cd "$hooks" && git init -q && git add . && git commit -qm hooks && git tag v1.1.0)
    project=$(scratch)
    mkdir -p "$project/src/sub"
    cp "$clean/CLEAN.PRG" "$project/src/CLEAN.PRG"
    cp "$ROOT/examples/TEST.PRG" "$project/src/sub/broken.prg"
    cp "$ROOT/examples/TEST.PRG" "$project/notes.txt" # no PRG file: no hook takes it
    (cd "$project" && git init -q && git add .)

    # try_hook HOOK FILE: pre-commit try-repo's exit status; its output in
    # $hook_out (outside the project, whose changes pre-commit watches).
    hook_out=$SCRATCH_ROOT/pre-commit.out
    try_hook() {
        (cd "$project" && timeout 120 pre-commit try-repo "$hooks" "$1" --files "$2" >"$hook_out" 2>&1) &&
            echo 0 || echo $?
    }
    check "pre-commit: vorn-check passes a clean file" 0 "$(try_hook vorn-check src/CLEAN.PRG)"
    check "pre-commit: ... having checked it (.PRG in capitals)" 1 "$(grep -c 'Passed$' "$hook_out")"
    check "pre-commit: vorn-check fails a broken file" 1 "$(try_hook vorn-check src/sub/broken.prg)"
    check "pre-commit: ... as vorn --check does" 1 "$(grep -cxF '1 of 1 file has discrepancies' "$hook_out")"
    check "pre-commit: vorn-check shows where" 1 \
        "$(grep -cxF 'src/sub/broken.prg:27: error: structure error at or above this line' "$hook_out")"
    check "pre-commit: vorn-check takes no file but PRG files" 0 "$(try_hook vorn-check notes.txt)"
    check "pre-commit: ... and says it had none" 1 "$(grep -c 'no files to check' "$hook_out")"
    check "pre-commit: vorn-diff fails a file a run would change" 1 "$(try_hook vorn-diff src/sub/broken.prg)"
    check "pre-commit: ... as vorn --diff does" 1 "$(grep -cxF '1 of 1 file would change' "$hook_out")"
    # (A tab may end the name, as diff writes before a date.)
    check "pre-commit: vorn-diff prints the diff's header" 1 \
        "$(grep -cE -- $'^--- a/src/sub/broken\\.prg(\t.*)?$' "$hook_out")"
    check "pre-commit: vorn-diff prints the change" 1 "$(grep -c '^+   ENDDO ~ <---- Structure error' "$hook_out")"
    check "pre-commit: vorn-diff passes a file as Vorn writes it" 0 "$(try_hook vorn-diff src/CLEAN.PRG)"

    # The README's .pre-commit-config.yaml, its repository the scratch one.
    readme_block pre-commit | sed "s|^\( *- repo:\) [^ ]*|\1 $hooks|" >"$project/.pre-commit-config.yaml"
    check "pre-commit: the README's config names both hooks" 2 \
        "$(grep -cE 'id: vorn-(check|diff)$' "$project/.pre-commit-config.yaml")"
    run_all() { (cd "$project" && git add -A && timeout 120 pre-commit run "$@" --all-files >"$hook_out" 2>&1) && echo 0 || echo $?; }
    check "pre-commit: the README's config fails the broken file" 1 "$(run_all)"
    check "pre-commit: ... in both hooks" 2 "$(grep -c '^- hook id: vorn-\(check\|diff\)$' "$hook_out")"
    rm "$project/src/sub/broken.prg"
    check "pre-commit: the README's config: vorn-check passes the clean project" 0 "$(run_all vorn-check)"
    check "pre-commit: the README's config passes the clean project" 0 "$(run_all)"
else
    echo "pre-commit or git is not installed: the pre-commit hooks are not checked"
fi

echo "The Emacs recipes are not run: Emacs is not installed where the tests run"
finish
