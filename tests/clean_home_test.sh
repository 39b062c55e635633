#!/usr/bin/env bash
# Tests and failed starts leave the player's home as it was. With HOME on a
# fresh empty folder (and no XDG_DATA_HOME or ZWERPEL_DATA_DIR), this runs the
# program's starts that end in an error (no terminal, no display, a bad
# option), its --help and --version, and the end-to-end scripts that start the
# real program (the window's quick suite too, given its reader), and after each
# checks that the folder is still empty.
#
#   tests/clean_home_test.sh path/to/zwerpel VERSION TABLE_FROM_BINDIR MODULE_FROM_BINDIR [path/to/window_reader]
#
# TABLE_FROM_BINDIR and MODULE_FROM_BINDIR are where the build puts the
# shipped table and the window's module, relative to the program's folder
# once installed (startup_e2e.sh checks installed copies).
set -u

BIN=$(realpath "${1:?usage: clean_home_test.sh path/to/zwerpel VERSION}")
VERSION=${2:?usage: clean_home_test.sh path/to/zwerpel VERSION}
TABLE_FROM_BINDIR=${3:?usage: clean_home_test.sh path/to/zwerpel VERSION TABLE_FROM_BINDIR MODULE_FROM_BINDIR}
MODULE_FROM_BINDIR=${4:?usage: clean_home_test.sh path/to/zwerpel VERSION TABLE_FROM_BINDIR MODULE_FROM_BINDIR}
READER=${5:-}
HERE=$(cd "$(dirname "$0")" && pwd)

RUN_DIR=$(mktemp -d "${TMPDIR:-/tmp}/zwerpel-clean-home.XXXXXX")
trap 'chmod -R u+w "$RUN_DIR" 2>/dev/null; rm -rf "$RUN_DIR"' EXIT
export HOME="$RUN_DIR/home"
mkdir "$HOME" "$RUN_DIR/cwd"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_STATE_HOME ZWERPEL_DATA_DIR
cd "$RUN_DIR/cwd" || exit 1

FAILED=0
# Checks that HOME holds nothing after STEP; names what appeared.
home_still_empty() {
    local step=$1 found
    found=$(cd "$HOME" && find . -mindepth 1 | sort | head -20)
    if [ -z "$found" ]; then
        echo "ok: $step leaves HOME empty"
    else
        echo "FAIL: $step wrote into HOME:"
        sed 's/^/    /' <<<"$found"
        FAILED=1
        find "$HOME" -mindepth 1 -delete
    fi
}

# Runs the program (env ARGS) with no terminal on any stream; it must end,
# within 20 seconds (times E2E_PATIENCE), with status EXPECTED and say why on
# stderr.
failed_start() {
    local step=$1 expected=$2 status
    shift 2
    timeout -k 5 "$((20 * ${E2E_PATIENCE:-1}))" env "$@" </dev/null >"$RUN_DIR/out" 2>"$RUN_DIR/err"
    status=$?
    if [ "$status" = 124 ]; then
        echo "FAIL: $step: still running after $((20 * ${E2E_PATIENCE:-1})) s (stopped)"
        FAILED=1
    elif [ "$status" = "$expected" ] && [ -s "$RUN_DIR/err" ]; then
        echo "ok: $step ends with $expected and says why"
    else
        echo "FAIL: $step: exit $status (not $expected): $(head -c 300 "$RUN_DIR/err")"
        FAILED=1
    fi
    home_still_empty "$step"
}

"$BIN" --help >/dev/null 2>&1
home_still_empty "zwerpel --help"
"$BIN" --version >/dev/null 2>&1
home_still_empty "zwerpel --version"
failed_start "a start with no terminal and no display" 1 -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm "$BIN"
failed_start "--terminal with no terminal" 1 TERM=xterm "$BIN" --terminal
failed_start "--window with no display" 1 -u DISPLAY -u WAYLAND_DISPLAY "$BIN" --window
failed_start "a bad option" 2 "$BIN" --bogus

for script in startup_e2e.sh run_e2e.sh; do
    if "$HERE/e2e/$script" "$BIN" "$VERSION" "$TABLE_FROM_BINDIR" "$MODULE_FROM_BINDIR" >"$RUN_DIR/$script.log" 2>&1; then
        echo "ok: e2e/$script passes"
    else
        echo "FAIL: e2e/$script fails with this HOME:"
        grep -i fail "$RUN_DIR/$script.log" | head -10 | sed 's/^/    /'
        FAILED=1
    fi
    home_still_empty "e2e/$script"
done

if [ -n "$READER" ]; then
    if python3 "$HERE/e2e/window_e2e.py" "$BIN" "$READER" "$(cd "$HERE/.." && pwd)" quick >"$RUN_DIR/window.log" 2>&1; then
        echo "ok: e2e/window_e2e.py quick passes"
    else
        echo "FAIL: e2e/window_e2e.py quick fails with this HOME:"
        grep -i fail "$RUN_DIR/window.log" | head -10 | sed 's/^/    /'
        FAILED=1
    fi
    home_still_empty "e2e/window_e2e.py quick"
fi

exit "$FAILED"
