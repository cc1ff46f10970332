# Installation: `cmake --install` of the build that made the program under test
# puts exactly the binary and the man page under a prefix, the installed
# binary works, the man page renders without warnings, and `cpack -G DEB`
# makes a package holding the binary and the compressed man page under /usr,
# with its copyright and changelog, that lintian passes without an error.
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

# ---- The version ---------------------------------------------------------------------
# The project's version is the one the documents name as the current one.
version=$(sed -n 's/^project(vorn VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
check "the project has a version" 1 "$([ -n "$version" ] && echo 1)"
check "vorn --version names it" "vorn $version" "$("$VORN" --version)"
check "the man page's header names it" 1 "$(grep -c "^\.TH VORN 1 [0-9-]* \"Vorn $version\"" "$ROOT/doc/vorn.1")"
check "the man page's --version names it" 1 "$(grep -cxF ".BR \"vorn $version\" ." "$ROOT/doc/vorn.1")"
check "the README's Debian package is of this version" 2 "$(grep -c "vorn_${version}_" "$ROOT/README.md")"
check "the README's ZIP is of this version" 2 "$(grep -c "vorn-${version}-windows-x86_64\.zip" "$ROOT/README.md")"
check "the README names no other package version" 0 \
    "$(grep -o 'vorn[_-][0-9][0-9.]*[0-9][_-]' "$ROOT/README.md" | grep -cvF -e "vorn_${version}_" -e "vorn-${version}-")"
check "the newest release of CHANGELOG.md is this version" "## $version" \
    "$(grep -m1 '^## ' "$ROOT/CHANGELOG.md" | cut -d' ' -f1-2)"

# ---- The Debian package -------------------------------------------------------------
if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null &&
    [ -f "$build/CPackConfig.cmake" ]; then
    out=$(scratch)
    # Made with a umask that would leave folders and files to their owner
    # alone: the package's modes must not depend on it. CPack first builds
    # the tree's preinstall target; that is done here under the usual umask,
    # so that nothing of the build tree itself is made under the narrow one.
    cmake --build "$build" --target preinstall >"$SCRATCH_ROOT/preinstall.log" 2>&1
    (umask 077 && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out") >"$SCRATCH_ROOT/cpack.log" 2>&1
    status=$?
    check "cpack -G DEB succeeds" 0 "$status"
    [ "$status" = 0 ] || cat "$SCRATCH_ROOT/cpack.log" >&2
    deb=$(ls "$out"/vorn_*.deb 2>/dev/null | head -1)
    check "the package is vorn_VERSION_ARCH.deb" \
        "vorn_${version}_$(dpkg --print-architecture 2>/dev/null).deb" "$(basename "${deb:-none}")"
    if [ -n "$deb" ]; then
        check "the package holds the binary, the compressed man page, its copyright and changelog" \
            "$(printf '%s\n' ./usr/bin/vorn ./usr/share/doc/vorn/changelog.gz ./usr/share/doc/vorn/copyright \
                ./usr/share/man/man1/vorn.1.gz)" \
            "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)"
        check "every entry belongs to root" "" "$(dpkg-deb -c "$deb" | awk '$2 != "root/root" { print $6 }')"
        check "folders are 755, the binary 755, every other file 644" \
            "$(printf '%s\n' ./usr/bin/vorn:-rwxr-xr-x ./usr/share/doc/vorn/changelog.gz:-rw-r--r-- \
                ./usr/share/doc/vorn/copyright:-rw-r--r-- ./usr/share/man/man1/vorn.1.gz:-rw-r--r--)" \
            "$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { print $6 ":" $1 }
                $1 !~ /^d/ { print $6 ":" $1 }' | sort)"
        check "package name" vorn "$(dpkg-deb -f "$deb" Package)"
        check "package version" "$version" "$(dpkg-deb -f "$deb" Version)"
        check "it depends on the C library" 1 "$(dpkg-deb -f "$deb" Depends | grep -c libc6)"
        check "it has a maintainer" 1 "$(dpkg-deb -f "$deb" Maintainer | grep -c '<.*@.*\..*>')"
        root=$(scratch)
        dpkg-deb -x "$deb" "$root"
        check "the packaged vorn runs" "No discrepancies found." "$(clean_run "$root/usr/bin/vorn")"
        zcat "$root/usr/share/man/man1/vorn.1.gz" >"$SCRATCH_ROOT/vorn.1" 2>/dev/null
        check_files "the packaged man page is doc/vorn.1" "$ROOT/doc/vorn.1" "$SCRATCH_ROOT/vorn.1"
        # gzip -9n: no file name and no time in the header (flags and mtime 0).
        check "the man page is compressed without its name and time" "1f 8b 08 00 00 00 00 00" \
            "$(od -An -tx1 -N8 "$root/usr/share/man/man1/vorn.1.gz" | sed 's/^ *//')"

        # The copyright file in the machine-readable format, with the licence
        # of LICENSE.
        copyright=$root/usr/share/doc/vorn/copyright
        check "copyright: the machine-readable format" \
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" "$(head -1 "$copyright")"
        check "copyright: the holder of LICENSE" \
            "Copyright: $(sed -n 's/^Copyright (c) //p' "$ROOT/LICENSE")" "$(grep '^Copyright: ' "$copyright")"
        check "copyright: MIT, which Debian calls Expat" 1 "$(grep -cx 'License: Expat' "$copyright")"
        check "copyright: the licence's text is LICENSE's" \
            "$(sed -n '/^Permission/,$p' "$ROOT/LICENSE")" \
            "$(sed -n '/^License: Expat$/,$p' "$copyright" | sed '1d; s/^ //; s/^\.$//')"

        # The changelog: an entry of each release of CHANGELOG.md, the newest
        # first, lines of at most 80 characters.
        changelog=$(zcat "$root/usr/share/doc/vorn/changelog.gz" 2>/dev/null)
        check "changelog: the newest entry is this version" "vorn ($version) unstable; urgency=medium" \
            "$(head -1 <<<"$changelog")"
        check "changelog: an entry for each release of CHANGELOG.md" \
            "$(sed -n 's/^## \([^ ]*\) - .*/\1/p' "$ROOT/CHANGELOG.md")" \
            "$(sed -n 's/^vorn (\([^)]*\)).*/\1/p' <<<"$changelog")"
        check "changelog: an item of each item of CHANGELOG.md" \
            "$(grep -c '^- ' "$ROOT/CHANGELOG.md")" "$(grep -c '^  \* ' <<<"$changelog")"
        check "changelog: each entry signed with its release's date" \
            "$(sed -n 's/^## [^ ]* - \(.*\)/\1/p' "$ROOT/CHANGELOG.md" |
                while read -r day; do LC_ALL=C date -u -d "$day" '+%a, %d %b %Y'; done)" \
            "$(sed -n 's/^ -- .*>  \([A-Z][a-z][a-z], [0-9]* [A-Z][a-z][a-z] [0-9]*\) 00:00:00 +0000$/\1/p' <<<"$changelog")"
        check "changelog: no line over 80 characters" "" "$(awk 'length($0) > 80' <<<"$changelog")"

        if command -v lintian >/dev/null; then
            lintian --info "$deb" >"$SCRATCH_ROOT/lintian.log" 2>"$SCRATCH_ROOT/lintian.err"
            check "lintian passes the package (exit status 0)" 0 $?
            check "lintian finds no error in the package" "" "$(grep '^E: ' "$SCRATCH_ROOT/lintian.log")"
            grep -E '^[WI]: ' "$SCRATCH_ROOT/lintian.log" | sed 's/^/lintian says: /'
        else
            echo "lintian is not installed: the package is not checked by it"
        fi
    fi
else
    echo "cpack or dpkg-deb is not installed: the package checks are skipped"
fi

finish
