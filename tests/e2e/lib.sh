# Helpers for the end-to-end tests. Each test script is run as
#   bash tests/e2e/NAME.sh PATH/TO/vorn SOURCE_ROOT
# and sources this file.
set -uo pipefail

VORN=$(realpath "$1")
ROOT=$(realpath "$2")
failures=0
checks=0

# Every scratch directory lives in one parent, removed when the test ends
# (scratch runs in a subshell, so it cannot keep a list of its own).
SCRATCH_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/vorn-e2e.XXXXXX")
scratch() { mktemp -d "$SCRATCH_ROOT/run.XXXXXX"; }
cleanup() {
    chmod -R u+rwx "$SCRATCH_ROOT" 2>/dev/null
    rm -rf "$SCRATCH_ROOT"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# check DESCRIPTION EXPECTED ACTUAL
check() {
    checks=$((checks + 1))
    if [ "$2" != "$3" ]; then
        fail "$1"
        echo "  expected: $(printf '%q' "$2")" >&2
        echo "  actual:   $(printf '%q' "$3")" >&2
    fi
}

# check_files DESCRIPTION EXPECTED_FILE ACTUAL_FILE
check_files() {
    checks=$((checks + 1))
    if ! cmp -s "$2" "$3"; then
        fail "$1"
        diff <(od -c "$2") <(od -c "$3") | head -20 >&2
    fi
}

# Row R (from 1) of a headless screen log.
row() { sed -n "${2}p" "$1"; }

# Columns FROM..TO (from 1) of a text, counted in characters.
export LC_ALL=C.UTF-8
columns() {
    local text=$1
    printf '%s' "${text:$(($2 - 1)):$(($3 - $2 + 1))}"
}

# The system the program under test runs on: posix, or windows for a Windows
# build run under wine (CTest sets it). What only one system does is tested
# on that one:
#   posix_only REASON     ends a script on any other host, as a skipped test
#   windows_only REASON   the same the other way round
#   on_posix REASON       true on a POSIX host; elsewhere says that the section
#                         it guards is skipped, and why
VORN_E2E_HOST=${VORN_E2E_HOST:-posix}
skip_code=77
posix_only() {
    [ "$VORN_E2E_HOST" = posix ] && return 0
    echo "skipped on $VORN_E2E_HOST: $*"
    exit $skip_code
}
windows_only() {
    [ "$VORN_E2E_HOST" = windows ] && return 0
    echo "skipped on $VORN_E2E_HOST: $*"
    exit $skip_code
}
on_posix() {
    [ "$VORN_E2E_HOST" = posix ] && return 0
    echo "skipped on $VORN_E2E_HOST: $*"
    return 1
}

finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures of $checks checks failed" >&2
        exit 1
    fi
    echo "$checks checks passed"
}
