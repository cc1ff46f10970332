# Installation: `cmake --install` of the build that made the program under test
# puts exactly the binary and the man page under a prefix, the installed
# binary works, the man page renders without warnings, and `cpack -G DEB`
# makes a package holding the same two files under /usr.
source "$(dirname "$0")/lib.sh"
posix_only "the POSIX install and its Debian package; Windows has its ZIP"


# The program is built at the top of its build tree.
build=$(dirname "$VORN")
check "the build tree is beside the program" 1 "$([ -f "$build/CMakeCache.txt" ] && echo 1)"

# Runs vorn binary $1 on a copy of examples/CLEAN.PRG; prints row 21.
clean_run() {
    local dir
    dir=$(scratch)
    cp "$ROOT/examples/CLEAN.PRG" "$dir/"
    (cd "$dir" && "$1" CLEAN </dev/null >screen) || echo "exit status $?"
    columns "$(row "$dir/screen" 21)" 21 43
}

# ---- cmake --install -----------------------------------------------------------
prefix=$(scratch)
cmake --install "$build" --prefix "$prefix" >"$SCRATCH_ROOT/install.log" 2>&1
status=$?
check "cmake --install succeeds" 0 "$status"
[ "$status" = 0 ] || cat "$SCRATCH_ROOT/install.log" >&2
check "exactly the binary and the man page are installed" \
    "$(printf '%s\n' bin/vorn share/man/man1/vorn.1)" \
    "$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)"
check "bin/vorn is executable" 1 "$([ -x "$prefix/bin/vorn" ] && echo 1)"
check "the installed vorn runs" "No discrepancies found." "$(clean_run "$prefix/bin/vorn")"
check_files "the installed man page is doc/vorn.1" "$ROOT/doc/vorn.1" "$prefix/share/man/man1/vorn.1"

# ---- The man page ---------------------------------------------------------------
page=$prefix/share/man/man1/vorn.1
if command -v groff >/dev/null; then
    check "groff -man -ww -z gives no warnings" "" "$(groff -man -ww -z "$page" 2>&1)"
    text=$(groff -man -Tutf8 -P-cbou "$page" 2>/dev/null)
    for section in NAME SYNOPSIS DESCRIPTION SCREENS DIAGNOSTICS "EXIT STATUS" FILES \
        ENVIRONMENT "STANDARD INPUT AND OUTPUT" EXAMPLES; do
        check "the page has the section $section" 1 "$(grep -cx "$section" <<<"$text")"
    done
    # The messages the program writes, as the page quotes them.
    for text_of in "No discrepancies found." "Filename corruption - abort" \
        "Cannot assign file" "Runtime error" "<----- Error" "<- CASE out of structure" \
        "<----- Bits stripped" "~ <---- Structure error at or above this point." \
        "structure error at or above this line" "Vorn needs 80 x 25; this window is" \
        "--help" "--version"; do
        check "the page quotes: $text_of" 1 "$(grep -cF -- "$text_of" <<<"$text" | sed 's/^[1-9][0-9]*$/1/')"
    done
else
    echo "groff is not installed: the man page checks are skipped"
fi
if command -v man >/dev/null; then
    shown=$(MANPAGER=cat MANWIDTH=80 man --warnings -l "$page" 2>"$SCRATCH_ROOT/man.err")
    check "man -l shows the page" 1 "$(grep -c '^VORN(1)' <<<"$shown")"
    check "man -l gives no warnings" "" "$(cat "$SCRATCH_ROOT/man.err")"
fi

# ---- Under a home prefix, and uninstalling -----------------------------------------
# What the README says of `--prefix ~/.local`: the man page is found through
# MANPATH, and the files of install_manifest.txt are all the install wrote.
if command -v man >/dev/null; then
    check "MANPATH with a trailing colon finds the page" "$prefix/share/man/man1/vorn.1" \
        "$(MANPATH=$prefix/share/man: man -w vorn 2>/dev/null | head -1)"
fi
check "PATH finds the installed vorn" "$prefix/bin/vorn" "$(PATH=$prefix/bin:$PATH command -v vorn)"
xargs -d '\n' rm -f <"$build/install_manifest.txt"
check "removing the manifest's files leaves no file" "" \
    "$(cd "$prefix" && find . -type f -o -type l)"

# ---- The Debian package -------------------------------------------------------------
if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null &&
    [ -f "$build/CPackConfig.cmake" ]; then
    out=$(scratch)
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$SCRATCH_ROOT/cpack.log" 2>&1
    status=$?
    check "cpack -G DEB succeeds" 0 "$status"
    [ "$status" = 0 ] || cat "$SCRATCH_ROOT/cpack.log" >&2
    deb=$(ls "$out"/vorn_*.deb 2>/dev/null | head -1)
    check "the package is vorn_VERSION_ARCH.deb" 1 "$([ -n "$deb" ] && echo 1)"
    if [ -n "$deb" ]; then
        check "the package holds exactly the binary and the man page" \
            "$(printf '%s\n' ./usr/bin/vorn ./usr/share/man/man1/vorn.1)" \
            "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)"
        check "package name" vorn "$(dpkg-deb -f "$deb" Package)"
        check "it depends on the C library" 1 "$(dpkg-deb -f "$deb" Depends | grep -c libc6)"
        check "it has a maintainer" 1 "$(dpkg-deb -f "$deb" Maintainer | grep -c '<.*>')"
        root=$(scratch)
        dpkg-deb -x "$deb" "$root"
        check "the packaged vorn runs" "No discrepancies found." "$(clean_run "$root/usr/bin/vorn")"
        check_files "the packaged man page is doc/vorn.1" "$ROOT/doc/vorn.1" "$root/usr/share/man/man1/vorn.1"
    fi
else
    echo "cpack or dpkg-deb is not installed: the package checks are skipped"
fi

finish
