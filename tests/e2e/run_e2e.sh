#!/usr/bin/env bash
# End-to-end tests: the real zwerpel binary in a tmux pane of 80x25 with
# TERM=tmux-256color. Keys go in with send-keys, the screen comes out with
# capture-pane -p -e and is checked for text and colours. Every wait polls the
# screen; nothing sleeps for a fixed time.
#
#   tests/e2e/run_e2e.sh path/to/zwerpel
set -u

BIN=$(realpath "${1:?usage: run_e2e.sh path/to/zwerpel}")
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)

. "$HERE/tmux_lib.sh"

mkdir -p "$WORK/no-scores" "$WORK/scores"
cp "$ROOT/data/ZWERPEL.HS" "$WORK/scores/"

echo "title, menu, instructions, high scores without a file, resize, suspend, game"
# The game in the folder it is started in, whatever the user's data folder.
start_shell ZWERPEL_DATA_DIR=.
start_game "$WORK/no-scores"
if wait_for "Druk op de spatiebalk" 5; then
    check "title: prompt in white" 24 30 "Druk op de spatiebalk" 15 0
    check "title: Esc hint in light grey" 25 34 "[Esc] = Einde" 7 0
    check "title: double line in white" 20 1 "════════════════════════════════════════" 15 0
    check "title: star pattern in light cyan" 1 1 "   * *   * * *" 11 0
    if screen "$CAPTURE" text 11 15 50 | grep -q "█"; then pass "title: banner of blocks"; else fail "title: banner of blocks"; fi
    if eventually 3 cursor_hidden; then pass "title: cursor hidden"; else fail "title: cursor hidden"; fi
else
    fail "title screen"
fi

keys Space
if wait_for "HOOFDMENU" 3; then
    check_starry "menu: heading" 11 33 "HOOFDMENU" 15 0
    check_starry "menu: choices" 14 30 "1. Zwerpel spelen" 15 0
    check_starry "menu: end choice" 17 30 "9. Einde programma" 15 0
    # A wrong key sounds a tone; without a sound device the sound libraries
    # complain on stderr, which must not reach the screen.
    keys x
    if PATIENCE=1 wait_for "ALSA" 1 || plain | grep -qiE "audio|sdl|pulse"; then fail "menu: a tone prints nothing on the screen"
    else pass "menu: a tone prints nothing on the screen"; fi
else
    fail "space to the menu"
fi

keys 2
if wait_for "INSTRUKTIES" 3; then
    check_starry "instructions: heading" 8 7 "INSTRUKTIES" 15 0
    check_starry "instructions: code page 437 letter" 16 7 "Op deze manier kunt U de baan van de slang beïnvloeden." 15 0
    check "instructions: stars stay above" 1 1 "   * *   * * *" 11 0
    keys x
    if wait_for "HOOFDMENU" 3 && wait_gone "INSTRUKTIES" 2; then pass "instructions: a key goes back to the menu"
    else fail "instructions: a key goes back to the menu"; fi
else
    fail "choice 2 shows the instructions"
fi

keys 3
if wait_for "Bestand niet gevonden" 3; then
    check_starry "no high-score file: box" 14 25 "╔═══════════════════════════╗" 15 0
    check_starry "no high-score file: message" 16 25 "║   Bestand niet gevonden   ║" 15 0
    keys Enter
    if wait_gone "Bestand niet gevonden" 3 && wait_for "HOOFDMENU" 3; then pass "no high-score file: a key goes back to the menu"
    else fail "no high-score file: a key goes back to the menu"; fi
else
    fail "choice 3 without a high-score file"
fi

tm resize-window -t e2e -x 60 -y 20
if wait_for "Maak het venster minstens 80 x 25 groot" 3; then
    check "60x20: notice centred" 10 11 "Maak het venster minstens 80 x 25 groot"
    if [ "$(plain | grep -c '[^ ]')" -le 2 ]; then pass "60x20: nothing but the notice"; else fail "60x20: nothing but the notice"; fi
else
    fail "60x20: notice"
fi
tm resize-window -t e2e -x 100 -y 30
if wait_gone "Maak het venster" 3 && wait_for "HOOFDMENU" 3; then
    check_starry "100x30: menu at the top left" 11 33 "HOOFDMENU" 15 0
    if eventually 3 capture_shows blank 26 1 30 100 && eventually 3 capture_shows blank 1 81 25 100; then
        pass "100x30: nothing outside 80x25"
    else
        fail "100x30: nothing outside 80x25" "$WHY"
    fi
else
    fail "100x30: menu redrawn"
fi
tm resize-window -t e2e -x 80 -y 25
if wait_for "HOOFDMENU" 3; then
    check_starry "back to 80x25: menu whole" 20 33 "Maak Uw keuze" 15 0
else
    fail "back to 80x25"
fi

keys C-z
if wait_for "Stopped" 3; then
    pass "Ctrl+Z: suspended"
    if plain | grep -qF SHELL-SCHERM; then pass "Ctrl+Z: the shell's screen is back"; else fail "Ctrl+Z: the shell's screen is back"; fi
    type_line "'$WORK/modes.sh' '$WORK/stty.suspended'; fg"
    if wait_for "HOOFDMENU" 3; then
        check_starry "fg: the menu is drawn again" 14 30 "1. Zwerpel spelen" 15 0
    else
        fail "fg: the menu is drawn again"
    fi
    if cmp -s "$WORK/stty.before" "$WORK/stty.suspended"; then pass "Ctrl+Z: stty -a as before"
    else fail "Ctrl+Z: stty -a as before"; fi
else
    fail "Ctrl+Z: suspended"
fi

keys 1
if wait_for "Beurt" 3; then
    check "game: title line black on light grey" 1 4 "ZWERPEL" 0 7
    check "game: field box in light cyan" 2 5 "╔═══" 11 0
    check "game: row-key label in light magenta" 6 8 "1" 13 0
    check "game: status box in light red" 22 3 "║     Beurt :     1    ║" 12 0
    # The snake starts on (2, 2) and eats that dot, leaving 581; the first
    # step follows without a pause, so the first frame a terminal can show
    # already has the head one cell on. The start cell stays under the body
    # for four more steps, and every dot eaten is one point.
    # Wait for any count from 581 down (0 stands there until the turn
    # starts), not for one value: on a slow machine the first capture may
    # come when the count has already passed it.
    game_started() { capture && n=$(screen "$CAPTURE" text 22 42 5 | tr -d ' ') && [ "$n" -ge 1 ] 2>/dev/null && [ "$n" -le 581 ]; }
    if eventually 4 game_started; then
        # However late this capture came, the start cell's dot is eaten (the
        # cell shows the snake or nothing), the monster is in the field, and
        # every dot eaten is one point.
        start_cell=$(screen "$CAPTURE" text 6 12 1)
        if [ "$start_cell" = "@" ] || [ "$start_cell" = " " ]; then pass "game: the start cell's dot is eaten"
        else fail "game: the start cell's dot is eaten" "'$start_cell'"; fi
        if at=$(screen "$CAPTURE" find "☺" 10) && [ "${at% *}" -ge 5 ] && [ "${at% *}" -le 17 ]; then
            pass "game: monster in the field, in light green ($at)"
        else
            fail "game: monster in the field, in light green" "${at:-nowhere}"
        fi
        dots=$(screen "$CAPTURE" text 22 42 5 | tr -d ' ')
        score=$(screen "$CAPTURE" text 22 66 5 | tr -d ' ')
        if [ "$((dots + score))" = 582 ] && [ "$dots" -le 581 ]; then
            pass "game: Puntjes counts down from 581 ($dots left, score $score)"
        else
            fail "game: Puntjes counts down from 581" "Puntjes $dots, Score $score"
        fi
    else
        fail "game: the snake starts"
    fi
    # Row key 9 flips the deflectors of screen row 14 and of no other row.
    capture
    cp "$CAPTURE" "$WORK/before-flip"
    keys 9
    row_14_flipped() { capture && WHY=$(screen "$WORK/before-flip" flipped "$CAPTURE" 14); }
    if eventually 2 row_14_flipped; then pass "game: key 9 flips row 14 and no other"
    else fail "game: key 9 flips row 14 and no other" "$WHY"; fi
    # Resizing in quick succession, through sizes too small and larger.
    for size in "60 20" "100 30" "70 24" "120 40" "79 25" "80 25"; do
        tm resize-window -t e2e -x "${size% *}" -y "${size#* }"
    done
    if wait_gone "Maak het venster" 3 && wait_for "Beurt" 3; then
        check "game after resizes: field box whole" 20 5 "╚═══════════════════════════════════════════════════════════════════╝" 11 0
        check "game after resizes: status box whole" 21 3 "╔══════════════════════╦" 12 0
        # The game goes on: the field changes. The dot count alone may stand
        # still for long, while the snake runs over cells it already ate.
        field_now() { for r in $(seq 5 17); do screen "$CAPTURE" text "$r" 11 57; done; }
        field_then=$(field_now)
        field_moves() { capture && [ "$(field_now)" != "$field_then" ]; }
        if eventually 8 field_moves; then pass "game after resizes: the snake runs on"
        else fail "game after resizes: the snake runs on"; fi
    else
        fail "game after resizes"
    fi
    keys Escape
    if wait_for "HOOFDMENU" 3; then pass "game: Esc back to the menu"; else fail "game: Esc back to the menu"; fi
else
    fail "choice 1 starts a game"
fi

keys 9
expect_restored "choice 9" 0

echo "high scores with the file, SIGTERM, Ctrl+C, Esc on the title"
start_game "$WORK/scores"
if to_menu "with a high-score file"; then
    keys 3
    if wait_for "HOOGSTE SCORES" 3 && wait_for "Druk op een toets" 2; then
        check_starry "high scores: heading" 11 31 "HOOGSTE SCORES" 15 0
        check_starry "high scores: first rank" 14 26 " 1." 15 0
        check_starry "high scores: sixth rank" 19 26 " 6." 15 0
        keys Space
        if wait_gone "HOOGSTE SCORES" 3 && wait_for "HOOFDMENU" 3; then pass "high scores: a key goes back"; else fail "high scores: a key goes back"; fi
    else
        fail "choice 3 with a high-score file"
    fi
    pid=$(zwerpel_pid)
    if [ -n "$pid" ]; then kill -TERM "$pid"; fi
    expect_restored "SIGTERM in the menu" 143
fi

start_game "$WORK/no-scores"
if wait_for "Druk op de spatiebalk" 5; then
    keys C-c
    expect_restored "Ctrl+C on the title" 130
fi

start_game "$WORK/no-scores"
if wait_for "Druk op de spatiebalk" 5; then
    keys Escape
    expect_restored "Esc on the title" 0
fi

echo "start-up checks"
for case in "TERM=dumb|dumb" "TERM=zwerpel-onbekend|onbekend terminaltype" "-u TERM|TERM is niet gezet"; do
    setting=${case%%|*}
    says=${case#*|}
    next_run
    type_line "clear; env $setting '$BIN'; $(exit_mark)"
    if wait_exit && [ "$(exit_line)" = 1 ] && shows "$says" && [ "$(plain | grep -c zwerpel:)" = 1 ]; then
        pass "start-up: $setting refused with one line"
    else
        fail "start-up: $setting refused with one line"
    fi
done
# A TERM with control characters is repeated escaped: the screen is not cleared.
next_run
type_line "clear; echo BEFORE; env TERM=\"\$(printf 'zw\\033[2Jx')\" '$BIN'; $(exit_mark)"
if wait_exit && [ "$(exit_line)" = 1 ] && shows 'onbekend terminaltype "zw\e[2Jx"' && shows BEFORE; then
    pass "start-up: a TERM with control characters is shown escaped"
else
    fail "start-up: a TERM with control characters is shown escaped"
fi
next_run
type_line "clear; '$BIN' </dev/null; $(exit_mark)"
if wait_exit && [ "$(exit_line)" = 1 ] && shows "terminal"; then pass "start-up: input not a terminal"
else fail "start-up: input not a terminal"; fi

echo "locale and terminal types"
start_game "$WORK/no-scores" LC_ALL=C LANG=C
if wait_for "Druk op de spatiebalk" 5; then
    check "C locale: box drawing still shown" 20 1 "════" 15 0
    keys Escape
    finish_game
    wait_exit
else
    fail "C locale: title"
fi
for term in xterm-256color screen linux; do
    start_game "$WORK/no-scores" "TERM=$term"
    if wait_for "Druk op de spatiebalk" 5; then
        check "TERM=$term: prompt in white" 24 30 "Druk op de spatiebalk" 15 0
        check "TERM=$term: stars in light cyan" 1 4 "*" 11 0
        keys Escape
        finish_game
        if wait_exit && [ "$(exit_line)" = 0 ]; then pass "TERM=$term: Esc ends"; else fail "TERM=$term: Esc ends"; fi
        if cmp -s "$WORK/stty.before" "$WORK/stty.after"; then pass "TERM=$term: stty -a as before"; else fail "TERM=$term: stty -a as before"; fi
    else
        fail "TERM=$term: title"
    fi
done

echo "a terminal that opens at 80x24"
tm resize-window -t e2e -x 80 -y 24
start_game "$WORK/no-scores"
if wait_for "Maak het venster minstens 80 x 25 groot" 5; then
    pass "80x24: notice"
    tm resize-window -t e2e -x 80 -y 25
    if wait_for "Druk op de spatiebalk" 3; then pass "80x24 grown to 80x25: title"; else fail "80x24 grown to 80x25: title"; fi
    keys Escape
    expect_restored "after a small start" 0
else
    fail "80x24: notice"
fi

summary e2e
