#!/usr/bin/env bash
# The program as a player starts it: the options, which folder's ZWERPEL.HS
# it keeps the scores in (with HOME and XDG_DATA_HOME of its own per case),
# and an 8-bit locale. Real binary, tmux pane of 80x25.
#
#   tests/e2e/startup_e2e.sh path/to/zwerpel VERSION TABLE_FROM_BINDIR MODULE_FROM_BINDIR
#
# TABLE_FROM_BINDIR, MODULE_FROM_BINDIR: where an installed copy finds the
# shipped table and the window's module, relative to the folder of its binary.
set -u

USAGE="usage: startup_e2e.sh path/to/zwerpel VERSION TABLE_FROM_BINDIR MODULE_FROM_BINDIR"
BIN=$(realpath "${1:?$USAGE}")
VERSION=${2:?$USAGE}
TABLE_FROM_BINDIR=${3:?$USAGE}
MODULE_FROM_BINDIR=${4:?$USAGE}
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
SHIPPED="$ROOT/data/ZWERPEL.HS"

. "$HERE/tmux_lib.sh"

# A table of our own: the shipped one with another name at rank 1.
own_table() {
    mkdir -p "$1"
    cp "$SHIPPED" "$1/ZWERPEL.HS"
    printf 'Eigen Tabel    ' | dd of="$1/ZWERPEL.HS" bs=1 seek=0 conv=notrunc status=none
}

echo "options"
for option in --help -h; do
    out=$("$BIN" "$option" 2>"$WORK/err")
    status=$?
    if [ "$status" = 0 ] && [ ! -s "$WORK/err" ] && grep -q "^Gebruik: zwerpel" <<<"$out" \
        && grep -q -- "--data-dir MAP" <<<"$out" && grep -q -- "--version" <<<"$out" \
        && grep -qF 'XDG_DATA_HOME:-~/.local/share}/zwerpel' <<<"$out" && grep -q "Esc" <<<"$out"; then
        pass "$option: usage, keys and score folder on stdout, exit 0"
    else
        fail "$option: usage, keys and score folder on stdout, exit 0" "exit $status: $(head -c 300 <<<"$out")"
    fi
done
for option in --version -V; do
    out=$("$BIN" "$option" 2>"$WORK/err")
    status=$?
    if [ "$status" = 0 ] && [ "$out" = "zwerpel $VERSION" ] && [ ! -s "$WORK/err" ]; then pass "$option: zwerpel $VERSION"
    else fail "$option: zwerpel $VERSION" "exit $status, \"$out\""; fi
done

# A start that cannot go on, in the terminal: its status, one message on
# stderr, and nothing on the screen, in the terminal modes or the screen mode.
start_shell
mkdir -p "$WORK/plain"
SEE_HELP="; zwerpel --help toont de opties"
for case in "--bogus|2|zwerpel: onbekende optie \"--bogus\"$SEE_HELP" "-x|2|zwerpel: onbekende optie \"-x\"$SEE_HELP" \
    "--terminal -xw|2|zwerpel: onbekende optie \"-x\"$SEE_HELP" \
    "--help=x|2|zwerpel: de optie \"--help=x\" neemt geen waarde$SEE_HELP" \
    "stray|2|zwerpel: onverwacht argument \"stray\"$SEE_HELP" \
    "--data-dir|2|zwerpel: \"--data-dir\" vraagt een map: zwerpel --data-dir MAP" \
    "--data-dir $WORK/missing|1|zwerpel: kan de map \"$WORK/missing\" niet openen (bestaat niet); geef met --data-dir"; do
    args=${case%%|*}
    rest=${case#*|}
    expected=${rest%%|*}
    says=${rest#*|}
    rm -f "$WORK/err"
    next_run
    type_line "clear; cd '$WORK/plain'; '$WORK/modes.sh' '$WORK/stty.before'; echo VOOR; '$BIN' $args 2>'$WORK/err'; status=\$?; '$WORK/modes.sh' '$WORK/stty.after'; (exit \$status); $(exit_mark)"
    name="zwerpel $args"
    if ! wait_exit; then fail "$name: ends"; continue; fi
    shown=$(plain)
    if [ "$(exit_line)" = "$expected" ]; then pass "$name: exit $expected"
    else fail "$name: exit $expected" "$(grep EXIT= <<<"$shown" | tail -1)"; fi
    if grep -qF -- "$says" "$WORK/err" && [ "$(wc -l <"$WORK/err")" = 1 ]; then
        pass "$name: says so in one Dutch line that names what to do"
    else
        fail "$name: says so in one Dutch line that names what to do" "$(tr '\n' '|' <"$WORK/err")"
    fi
    if grep -A1 -x VOOR <<<"$shown" | tail -1 | grep -qxF "EXIT=$expected (run $RUN)" \
        && [ "$(tm display -p -t e2e '#{alternate_on}')" = 0 ] && cmp -s "$WORK/stty.before" "$WORK/stty.after" \
        && [ ! -e "$WORK/.local" ]; then
        pass "$name: terminal untouched, no folder made"
    else
        fail "$name: terminal untouched, no folder made"
    fi
done

# A folder name with control characters, on the command line and in
# ZWERPEL_DATA_DIR: the error shows them escaped, so the terminal keeps its
# title and its screen.
CONTROLS="\"\$(printf '\\033]0;PWNED\\007\\033[2J')\""
for how in "on the command line|'$BIN' --data-dir $CONTROLS" "in ZWERPEL_DATA_DIR|ZWERPEL_DATA_DIR=$CONTROLS '$BIN'"; do
    name="a folder name with control characters ${how%%|*}"
    how=${how#*|}
    tm select-pane -t e2e -T VOOR-TITEL
    next_run
    type_line "clear; echo VOOR; $how; $(exit_mark)"
    if ! wait_exit; then fail "$name: ends"; continue; fi
    if [ "$(exit_line)" = 1 ] && shows 'kan de map "\e]0;PWNED\a\e[2J" niet openen' && shows_line VOOR \
        && [ "$(tm display -p -t e2e '#{pane_title}')" = VOOR-TITEL ]; then
        pass "$name: shown escaped, title and screen kept"
    else
        fail "$name: shown escaped, title and screen kept" "title $(tm display -p -t e2e '#{pane_title}')"
    fi
done

# A start that ends in an error before the game (no terminal; a window with
# no display to open it on) makes no folder and no file.
for case in "no terminal|--terminal" "no display for the window|--window"; do
    name=${case%%|*}
    mkdir -p "$WORK/home-error"
    env -i PATH="$PATH" HOME="$WORK/home-error" TERM=xterm SDL_VIDEODRIVER=zwerpel-none \
        ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
        "$BIN" "${case#*|}" </dev/null >"$WORK/out" 2>"$WORK/err"
    status=$?
    if [ "$status" = 1 ] && [ -z "$(ls -A "$WORK/home-error")" ] && grep -q "^zwerpel: " "$WORK/err"; then
        pass "$name: status 1, a message, HOME left empty"
    else
        fail "$name: status 1, a message, HOME left empty" "status $status, $(find "$WORK/home-error" | tr '\n' ' ')"
    fi
done

# The window's module, found relative to an installed copy's binary: when it
# is missing, damaged, cut short, no file, of another build or another
# library, one Dutch line says so and how to play instead, status 1, nothing
# made, nothing of it run; the right one loads (and then finds no display).
copy="$WORK/installed/games/zwerpel"
module="$WORK/installed/games/$MODULE_FROM_BINDIR"
built="$(dirname "$BIN")/zwerpel-window.so"
mkdir -p "$(dirname "$copy")" "$(dirname "$module")"
cp "$BIN" "$copy"
printf 'geen ELF\n' >"$WORK/damaged.so"
# Cut inside what is mapped (the debugging sections behind it are not): a
# dlopen of it dies by SIGBUS.
loaded_end=0
while read -r offset size; do
    (( offset + size > loaded_end )) && loaded_end=$(( offset + size ))
done < <(readelf -lW "$built" | awk '$1 == "LOAD" {print $2, $5}')
head -c $(( loaded_end * 2 / 3 )) "$built" >"$WORK/short.so"
# The same module with another version in its build stamp.
python3 -c 'import sys; v = sys.argv[3].encode(); o = (b"8" if v[:1] == b"9" else b"9") + v[1:]
open(sys.argv[2], "wb").write(open(sys.argv[1], "rb").read().replace(b"zwerpel-window " + v + b" ", b"zwerpel-window " + o + b" "))' \
    "$built" "$WORK/other-build.so" "$VERSION"
libz=$(find /lib /usr/lib -name 'libz.so.1' -print -quit 2>/dev/null)
for case in "missing||kan het venster niet laden: .*zwerpel-window.so ontbreekt.*--terminal" \
    "damaged|$WORK/damaged.so|kan het venster niet laden: .*zwerpel-window.so.*--terminal" \
    "cut short|$WORK/short.so|kan het venster niet laden: .*zwerpel-window.so is beschadigd of onvolledig.*--terminal" \
    "a FIFO|fifo|kan het venster niet laden: .*zwerpel-window.so is geen gewoon bestand.*--terminal" \
    "a folder|folder|kan het venster niet laden: .*zwerpel-window.so is geen gewoon bestand.*--terminal" \
    "another build|$WORK/other-build.so|kan het venster niet laden: .*zwerpel-window.so hoort bij een andere bouw van zwerpel (\"zwerpel-window [89].*--terminal" \
    "another library|$libz|kan het venster niet laden: .*zwerpel-window.so is niet de venstermodule van zwerpel (zwerpel_window_module ontbreekt).*--terminal" \
    "the module|$built|kan geen venster openen: er is geen beeldscherm"; do
    IFS='|' read -r name source expected <<<"$case"
    rm -rf "$module"
    case $source in
        fifo) mkfifo "$module" ;;
        folder) mkdir "$module" ;;
        ?*) cp "$source" "$module" ;;
    esac
    mkdir -p "$WORK/home-module"
    # Bounded: a start that blocks on what it loads is a failure, not a hang.
    env -i PATH="$PATH" HOME="$WORK/home-module" ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
        timeout -k 5 $((30 * ${E2E_PATIENCE:-4})) "$copy" --window </dev/null >"$WORK/out" 2>"$WORK/err"
    status=$?
    if [ "$status" = 1 ] && [ "$(wc -l <"$WORK/err")" = 1 ] && grep -q "^zwerpel: $expected" "$WORK/err" \
        && [ ! -s "$WORK/out" ] && [ -z "$(ls -A "$WORK/home-module")" ]; then
        pass "window module, $name: one line, status 1, HOME left empty"
    else
        fail "window module, $name: one line, status 1, HOME left empty" "status $status: $(tr '\n' '|' <"$WORK/err")"
    fi
done

# A write past the file size limit must fail, not kill the game: SIGXFSZ is
# ignored in the window too, which has no signal handling of its own.
xfsz_ignored() {
    local mask
    mask=$(sed -n 's/^SigIgn:\t*//p' "/proc/$1/status" 2>/dev/null)
    [ -n "$mask" ] && (( (16#$mask >> 24) & 1 ))
}
mkdir -p "$WORK/home-window"
env -i PATH="$PATH" HOME="$WORK/home-window" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
    "$BIN" --window </dev/null >/dev/null 2>&1 &
window_pid=$!
if eventually 5 xfsz_ignored "$window_pid"; then pass "the window ignores SIGXFSZ"
else fail "the window ignores SIGXFSZ" "$(grep SigIgn "/proc/$window_pid/status" 2>&1)"; fi
kill "$window_pid" 2>/dev/null
wait "$window_pid" 2>/dev/null

# One start: the game in DIR with SETTINGS (and after -- its arguments);
# choice 3 shows EXPECTED (a name of the table, or the missing-file box),
# then the program is ended from the menu.
scores_shown() {
    local name=$1 expected=$2 dir=$3
    shift 3
    start_game "$dir" "$@"
    to_menu "$name" || { keys Escape; finish_game; return; }
    keys 3
    if [ "$expected" = box ]; then
        if wait_for "Bestand niet gevonden" 3; then pass "$name: the missing-file box"
        else fail "$name: the missing-file box"; fi
        keys Enter
    else
        if eventually 3 table_ready "$expected"; then
            pass "$name: the table with \"$expected\" first"
        else
            fail "$name: the table with \"$expected\" first"
        fi
        keys Space
    fi
    wait_for "HOOFDMENU" 3 && keys 9
    finish_game
    wait_exit && [ "$(exit_line)" = 0 ] || fail "$name: ends with 0 from the menu"
}

echo "the data folder"
mkdir -p "$WORK/empty" "$WORK/home-first" "$WORK/home-own" "$WORK/home-xdg" "$WORK/home-named"
own_table "$WORK/here"
scores_shown "a table in the current folder" "Eigen Tabel" "$WORK/here" HOME="$WORK/home-own"
if [ ! -e "$WORK/home-own/.local" ]; then pass "a table in the current folder: no data folder made"
else fail "a table in the current folder: no data folder made"; fi

scores_shown "first start elsewhere" "Kees Kronkel" "$WORK/empty" HOME="$WORK/home-first"
folder="$WORK/home-first/.local/share/zwerpel"
if cmp -s "$folder/ZWERPEL.HS" "$SHIPPED" && [ "$(stat -c %a "$folder")" = 700 ] \
    && [ "$(find "$folder" -mindepth 1 | wc -l)" = 1 ] && [ ! -e "$WORK/empty/ZWERPEL.HS" ]; then
    pass "first start: ~/.local/share/zwerpel made (700) with the shipped table alone"
else
    fail "first start: ~/.local/share/zwerpel made (700) with the shipped table alone" "$(ls -la "$folder" 2>&1 | tr '\n' '|')"
fi
own_table "$folder"
scores_shown "a later start" "Eigen Tabel" "$WORK/empty" HOME="$WORK/home-first"
rm "$folder/ZWERPEL.HS"
scores_shown "a data folder whose table was removed" "Kees Kronkel" "$WORK/empty" HOME="$WORK/home-first"
if cmp -s "$folder/ZWERPEL.HS" "$SHIPPED"; then pass "a removed table: the shipped one in its place"
else fail "a removed table: the shipped one in its place"; fi
mkdir -p "$WORK/home-left/.local/share/zwerpel"
scores_shown "a data folder an earlier start left without a table" "Kees Kronkel" "$WORK/empty" HOME="$WORK/home-left"

# Installed copies, away from the build: without the shipped table the
# start makes nothing; once the table is in its place (the installed one, or
# the earlier layout's bin/zwerpel beside share/zwerpel/), the next start
# seeds the folder.
installed_copy() {
    local prefix=$1 bin_folder=$2
    mkdir -p "$prefix/$bin_folder"
    cp "$BIN" "$prefix/$bin_folder/zwerpel"
}
OWN_BIN=$BIN
installed_copy "$WORK/new" bin
BIN="$WORK/new/bin/zwerpel"
mkdir -p "$WORK/home-late"
scores_shown "an installed copy without its table" box "$WORK/empty" HOME="$WORK/home-late"
if [ -z "$(ls -A "$WORK/home-late")" ]; then pass "no shipped table: no folder made"
else fail "no shipped table: no folder made" "$(find "$WORK/home-late" | tr '\n' ' ')"; fi
table="$WORK/new/bin/$TABLE_FROM_BINDIR"
mkdir -p "$(dirname "$table")" && cp "$SHIPPED" "$table"
scores_shown "the same copy once its table is installed" "Kees Kronkel" "$WORK/empty" HOME="$WORK/home-late"
installed_copy "$WORK/old" bin
mkdir -p "$WORK/old/share/zwerpel" && cp "$SHIPPED" "$WORK/old/share/zwerpel/ZWERPEL.HS"
BIN="$WORK/old/bin/zwerpel"
scores_shown "a copy installed in the earlier layout" "Kees Kronkel" "$WORK/empty" HOME="$WORK/home-old-layout"
BIN=$OWN_BIN

scores_shown "XDG_DATA_HOME" "Kees Kronkel" "$WORK/empty" HOME="$WORK/home-xdg" XDG_DATA_HOME="$WORK/xdg/data"
if cmp -s "$WORK/xdg/data/zwerpel/ZWERPEL.HS" "$SHIPPED" && [ ! -e "$WORK/home-xdg/.local" ]; then
    pass "XDG_DATA_HOME: its zwerpel folder seeded, HOME untouched"
else
    fail "XDG_DATA_HOME: its zwerpel folder seeded, HOME untouched"
fi
scores_shown "a relative XDG_DATA_HOME" "Kees Kronkel" "$WORK/empty" HOME="$WORK/home-xdg" XDG_DATA_HOME=xdg-relative
if [ -f "$WORK/home-xdg/.local/share/zwerpel/ZWERPEL.HS" ] && [ ! -e "$WORK/empty/xdg-relative" ]; then
    pass "a relative XDG_DATA_HOME: ignored for ~/.local/share"
else
    fail "a relative XDG_DATA_HOME: ignored for ~/.local/share"
fi

scores_shown "--data-dir on an empty folder" box "$WORK/here" HOME="$WORK/home-named" -- --data-dir "$WORK/empty"
scores_shown "ZWERPEL_DATA_DIR" "Eigen Tabel" "$WORK/empty" HOME="$WORK/home-named" ZWERPEL_DATA_DIR="$WORK/here"
scores_shown "--data-dir over ZWERPEL_DATA_DIR" box "$WORK/here" HOME="$WORK/home-named" \
    ZWERPEL_DATA_DIR="$WORK/here" -- --data-dir "$WORK/empty"
if [ -z "$(ls -A "$WORK/empty")" ] && [ ! -e "$WORK/home-named/.local" ]; then
    pass "a named folder: used as it is, nothing made"
else
    fail "a named folder: used as it is, nothing made"
fi

echo "an 8-bit locale"
mkdir -p "$WORK/locales"
if localedef -i nl_NL -f ISO-8859-1 "$WORK/locales/nl_NL.ISO-8859-1" 2>"$WORK/localedef.log" \
    && [ "$(LOCPATH="$WORK/locales" LC_ALL=nl_NL.ISO-8859-1 locale charmap 2>/dev/null)" = ISO-8859-1 ]; then
    start_game "$WORK/empty" LOCPATH="$WORK/locales" LANG=nl_NL.ISO-8859-1 ZWERPEL_DATA_DIR=.
    if wait_for "Druk op de spatiebalk" 5 && wait_for "[Esc] = Einde" 2; then
        check "ISO-8859-1: double line as =" 20 1 "========================================" 15 0
        if screen "$CAPTURE" text 11 15 50 | grep -q "#"; then pass "ISO-8859-1: banner of #"; else fail "ISO-8859-1: banner of #"; fi
        keys Space
        if wait_for "HOOFDMENU" 3 && keys 2 && wait_for "INSTRUKTIES" 3; then
            check_starry "ISO-8859-1: accented letter as its plain letter" 16 7 "Op deze manier kunt U de baan van de slang beinvloeden." 15 0
            if plain | LC_ALL=C grep -q '[^ -~]'; then
                fail "ISO-8859-1: nothing but ASCII on the screen" "$(plain | LC_ALL=C grep -n '[^ -~]' | head -3)"
            else
                pass "ISO-8859-1: nothing but ASCII on the screen"
            fi
            keys x
            wait_for "HOOFDMENU" 3 && keys 9
        else
            fail "ISO-8859-1: the instructions"
        fi
    else
        fail "ISO-8859-1: title"
        keys Escape
    fi
    finish_game
    wait_exit && [ "$(exit_line)" = 0 ] || fail "ISO-8859-1: ends with 0"
else
    fail "nl_NL.ISO-8859-1 generated into a folder of this run" "$(head -3 "$WORK/localedef.log")"
fi

summary startup
