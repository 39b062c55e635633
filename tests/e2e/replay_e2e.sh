#!/usr/bin/env bash
# End-to-end tests of demos in the terminal: a whole game played in a tmux
# pane is kept, watched again with --replay (the same field, counters and
# score, the controls: pause, step, speeds, Esc), from the table's screen,
# flat out with --timedemo and as a link with --link; a damaged demo gives
# one line. Every wait polls the screen; nothing sleeps for a fixed time.
#
#   tests/e2e/replay_e2e.sh path/to/zwerpel path/to/rules_probe
set -u

BIN=$(realpath "${1:?usage: replay_e2e.sh path/to/zwerpel path/to/rules_probe}")
PROBE=$(realpath "${2:?usage: replay_e2e.sh path/to/zwerpel path/to/rules_probe}")
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)

. "$HERE/tmux_lib.sh"

mkdir -p "$WORK/scores"
cp "$ROOT/data/ZWERPEL.HS" "$WORK/scores/"
chmod u+w "$WORK/scores/ZWERPEL.HS"

# The demo of the last game, taken out of ZWERPEL.DEM (see
# src/highscores/kept_games.cpp for its form).
last_demo() {
    python3 - "$WORK/scores/ZWERPEL.DEM" "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:4] == b"ZWKG" and data[4] == 1, "not a kept-games file"
at, last = 6, None
for _ in range(data[5]):
    flags = data[at]; at += 5
    at += 1 + data[at]
    size = struct.unpack_from("<I", data, at)[0]; at += 4
    if flags == 1: last = data[at:at + size]
    at += size
open(sys.argv[2], "wb").write(last)
PY
}
status_line() { plain | sed -n 25p; }
tick_now() { status_line | sed -n 's/.* tik \([0-9]*\)\/.*/\1/p'; }
rows_1_23() { plain | sed -n 1,23p; }

echo "a whole game, kept"
start_shell ZWERPEL_DATA_DIR=.
start_game "$WORK/scores"
socket=$(tm display -p -t e2e '#{socket_path}')
editor_ready() { shows "HOOGSTE SCORES" && hides "Druk op een toets" && cursor_shown; }
played=0
if to_menu "game"; then
    keys 1
    if wait_for "Beurt" 5 && result=$(python3 "$HERE/play_game.py" "$PROBE" "$socket" e2e 50 300 2>&1); then
        pass "a whole game ($result)"
        rows_1_23 >"$WORK/live-end"
        played=1
        keys Space
        if eventually 5 editor_ready; then
            keys -l "Demo Proef"
            keys Enter
        fi
    else
        fail "a whole game" "${result:-}"
        keys Escape
    fi
fi
table_shown() { shows "Druk op een toets" && shows "HOOGSTE SCORES"; }
eventually 5 table_shown && keys x
wait_for "HOOFDMENU" 5 && keys 9
expect_restored "game" 0
if [ -s "$WORK/scores/ZWERPEL.DEM" ]; then pass "ZWERPEL.DEM beside ZWERPEL.HS ($(stat -c %s "$WORK/scores/ZWERPEL.DEM") bytes)"
else fail "ZWERPEL.DEM beside ZWERPEL.HS"; fi

echo "--replay 0: the same game, and its controls"
start_game "$WORK/scores" -- --replay 0
if wait_for "HERHALING" 5; then
    pass "the replay starts with its status line"
    if status_line | grep -q "^ HERHALING  1x  tik "; then pass "status line on row 25: replay, 1x, the tick"
    else fail "status line on row 25: replay, 1x, the tick" "$(status_line)"; fi
    if plain | sed -n 22p | grep -q "Beurt"; then pass "the counters stay uncovered on row 22"
    else fail "the counters stay uncovered on row 22"; fi
    keys Space
    if wait_for "HERHALING  pauze 1x" 3; then pass "Space pauses"; else fail "Space pauses"; fi
    paused_tick() { t1=$(tick_now); [ -n "$t1" ] && sleep 0.3 && [ "$(tick_now)" = "$t1" ]; }
    if eventually 3 paused_tick; then pass "paused: the tick stands still"; else fail "paused: the tick stands still"; fi
    before=$(tick_now)
    keys .
    stepped() { [ "$(tick_now)" = "$((before + 1))" ]; }
    if eventually 3 stepped; then pass "'.' steps one tick ($before to $((before + 1)))"
    else fail "'.' steps one tick" "$before to $(tick_now)"; fi
    keys + + + + +
    if wait_for "pauze 16x" 3; then pass "+ up to 16x and no further"; else fail "+ up to 16x" "$(status_line)"; fi
    keys - - - - - - - -
    if wait_for "pauze 1/4x" 3; then pass "- down to 1/4x and no further"; else fail "- down to 1/4x" "$(status_line)"; fi
    keys + + + + + +
    keys Space
    if wait_for "HERHALING  16x" 3; then pass "Space resumes at 16x"; else fail "Space resumes at 16x" "$(status_line)"; fi
    if wait_for "HERHALING  afgelopen" 60; then
        pass "the replay plays to the end of the game"
        if [ "$played" = 1 ] && rows_1_23 | cmp -s - "$WORK/live-end"; then
            pass "the replay ends on the live game's last screen: field, counters, score"
        else
            fail "the replay ends on the live game's last screen" "$(rows_1_23 | diff - "$WORK/live-end" | head -5 | tr '\n' ' ')"
        fi
        end_tick=$(tick_now)
        keys x
    else
        fail "the replay plays to the end of the game"
    fi
fi
expect_restored "replay" 0

echo "--replay: Esc ends it at once"
start_game "$WORK/scores" -- --replay 0
if wait_for "HERHALING" 5; then
    keys Escape
    expect_restored "replay stopped" 0
else
    fail "--replay 0 starts again"
fi

echo "--timedemo and --link"
last_demo "$WORK/last.zdm"
out=$("$BIN" --timedemo "$WORK/last.zdm" 2>&1)
if echo "$out" | grep -qE "^${end_tick:-x} tikken, [0-9]+ beelden, [0-9.]+ s, [0-9]+ tikken per seconde$"; then
    pass "--timedemo: $out"
else
    fail "--timedemo: one line of ticks (${end_tick:-?}), frames, time, ticks per second" "$out"
fi
out=$("$BIN" --link "$WORK/last.zdm" "https://example.invalid/zwerpel/#oud" 2>&1)
if echo "$out" | grep -qE '^https://example\.invalid/zwerpel/#demo=[A-Za-z0-9_-]+$'; then
    pass "--link FILE BASE: the page's address with the demo in its fragment (${#out} characters)"
else
    fail "--link FILE BASE" "$out"
fi
out=$("$BIN" --link "$WORK/last.zdm" 2>&1)
if echo "$out" | grep -qE '^#demo=[A-Za-z0-9_-]+$'; then pass "--link FILE: the fragment alone"
else fail "--link FILE: the fragment alone" "$out"; fi
head -c 20 "$WORK/last.zdm" >"$WORK/cut.zdm"
folder_state() { (cd "$WORK/scores" && ls -l --time-style=full-iso . && cat ZWERPEL.HS ZWERPEL.DEM) | md5sum; }
before=$(folder_state)
for what in replay timedemo link; do
    out=$(cd "$WORK/scores" && HOME="$WORK" "$BIN" --$what "$WORK/cut.zdm" 2>&1 </dev/null); status=$?
    if [ "$status" = 1 ] && [ "$out" = "zwerpel: De demo is onvolledig: het bestand houdt te vroeg op." ]; then
        pass "--$what of a cut demo: one line, status 1"
    else
        fail "--$what of a cut demo: one line, status 1" "status $status: $out"
    fi
done
# A rank of the shipped table's entries, which have no kept game: 1, unless
# the game played above took it.
other=1
head -c 15 "$WORK/scores/ZWERPEL.HS" | grep -q "^Demo Proef" && other=2
out=$(cd "$WORK/scores" && HOME="$WORK" "$BIN" --replay $other 2>&1 </dev/null); status=$?
if [ "$status" = 1 ] && [ "$out" = "zwerpel: van plaats $other van de tabel is geen spel bewaard" ]; then
    pass "--replay of a rank without a kept game: one line, status 1"
else
    fail "--replay of a rank without a kept game: one line, status 1" "status $status: $out"
fi
if [ "$(folder_state)" = "$before" ]; then pass "refused demos change nothing in the data folder"
else fail "refused demos change nothing in the data folder"; fi

echo "the table's screen offers the kept game"
start_game "$WORK/scores"
if to_menu "table"; then
    keys 3
    if eventually 5 table_shown && rank=$(plain | sed -n 's/^.* \([1-6]\)\.  Demo Proef.*$/\1/p' | head -1) && [ -n "$rank" ]; then
        if plain | sed -n 24p | grep -q "Spel terugzien: toets .*$rank"; then pass "row 24 offers rank $rank's game"
        else fail "row 24 offers rank $rank's game" "$(plain | sed -n 24p)"; fi
        keys "$rank"
        if wait_for "HERHALING" 5; then pass "its digit plays the game"; else fail "its digit plays the game"; fi
        keys Escape
        if eventually 5 table_shown; then pass "Esc: back to the table"; else fail "Esc: back to the table"; fi
        keys x
    else
        fail "the table shows the game's entry"
    fi
    wait_for "HOOFDMENU" 5 && keys 9
fi
expect_restored "table" 0

summary "replay_e2e"
