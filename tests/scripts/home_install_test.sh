#!/usr/bin/env bash
# `make install PREFIX=~/.local` and `make uninstall`, as the README gives
# them, for a player who already has scores of their own in
# ~/.local/share/zwerpel/ZWERPEL.HS: neither may write or remove that file.
# HOME is a folder of this run; the source tree is copied there (make builds
# in the tree's build/), so nothing is written in the checkout.
#
#   tests/scripts/home_install_test.sh
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/zwerpel-home.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
. "$ROOT/drive/report.sh"

home="$WORK/home"
scores="$home/.local/share/zwerpel/ZWERPEL.HS"
mkdir -p "$WORK/src" "$(dirname "$scores")"
tar -C "$ROOT" --exclude=./.git --exclude='./build' --exclude='./build-*' -cf - . | tar -C "$WORK/src" -xf -
# The player's own table: the shipped one with another name in first place.
cp "$ROOT/data/ZWERPEL.HS" "$scores"
printf 'Eigen Score    ' | dd of="$scores" bs=1 seek=0 conv=notrunc status=none
before=$(sha256sum <"$scores")

# as_player COMMAND: runs the README's command in the copy, in bash (whose ~
# the player types) with this HOME.
as_player() { (cd "$WORK/src" && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL HOME="$home" JOBS=8 bash -c "$1") >"$WORK/make.log" 2>&1; }

if as_player 'make install PREFIX=~/.local' && [ -x "$home/.local/games/zwerpel" ] \
    && cmp -s "$home/.local/share/games/zwerpel/ZWERPEL.HS" "$ROOT/data/ZWERPEL.HS"; then
    pass "make install PREFIX=~/.local: the program in ~/.local/games, the table in ~/.local/share/games/zwerpel"
else
    fail "make install PREFIX=~/.local" "$(tail -5 "$WORK/make.log" | tr '\n' '|')"
fi
# The build shows its progress, a line per step, and says where its log is.
if grep -qE '^\[ *[0-9]+%\] Building CXX object .*main\.cpp\.o$' "$WORK/make.log" \
    && grep -qxF "zwerpel wordt gebouwd in build/ (verslag: build/build.log)" "$WORK/make.log" && [ -s "$WORK/src/build/build.log" ]; then
    pass "make shows the build's progress and names its log"
else
    fail "make shows the build's progress and names its log" "$(head -5 "$WORK/make.log" | tr '\n' '|')"
fi
if [ "$(sha256sum <"$scores")" = "$before" ]; then pass "the install left the player's scores as they were"
else fail "the install left the player's scores as they were" "ZWERPEL.HS was overwritten"; fi
manifest="$WORK/src/build/install_manifest.txt"
if [ -s "$manifest" ] && ! grep -q "^$home/.local/share/zwerpel/" "$manifest"; then
    pass "nothing installed into the data folder"
else
    fail "nothing installed into the data folder" "$(grep "/share/zwerpel/" "$manifest" 2>/dev/null | tr '\n' ' ')"
fi

# A new player of this copy (another HOME) gets the table it installed once
# the game's screen is open: here a window on SDL's offscreen driver, which
# needs no terminal and no display. The wait is for the seeded table itself.
env HOME="$WORK/new" SDL_VIDEODRIVER=offscreen "$home/.local/games/zwerpel" --window \
    </dev/null >/dev/null 2>"$WORK/new.err" &
game=$!
seeded() { cmp -s "$WORK/new/.local/share/zwerpel/ZWERPEL.HS" "$ROOT/data/ZWERPEL.HS"; }
deadline=$(($(date +%s) + 20 * ${E2E_PATIENCE:-4}))
until seeded || ! kill -0 "$game" 2>/dev/null || [ "$(date +%s)" -ge "$deadline" ]; do sleep 0.05; done
kill "$game" 2>/dev/null
wait "$game" 2>/dev/null
if seeded; then
    pass "a new player's data folder is filled from share/games/zwerpel"
else
    fail "a new player's data folder is filled from share/games/zwerpel" "$(tr '\n' '|' <"$WORK/new.err")"
fi

if as_player 'make uninstall' && [ ! -e "$home/.local/games/zwerpel" ] && [ ! -e "$home/.local/share/games/zwerpel" ] \
    && [ ! -e "$home/.local/lib/games/zwerpel" ]; then
    pass "make uninstall removes the program and its folder"
else
    fail "make uninstall removes the program and its folder" "$(tail -3 "$WORK/make.log" | tr '\n' '|')"
fi
if [ "$(sha256sum <"$scores" 2>/dev/null)" = "$before" ]; then pass "the uninstall left the player's scores as they were"
else fail "the uninstall left the player's scores as they were" "$(ls -la "$(dirname "$scores")" 2>&1 | tr '\n' '|')"; fi

# An install by the older layout listed the table as
# ~/.local/share/zwerpel/ZWERPEL.HS, the player's own file: its manifest
# still must not make `make uninstall` remove it.
printf '%s\n' "$home/.local/bin/zwerpel" "$scores" >"$manifest"
mkdir -p "$home/.local/bin" && cp "$home/.local/share/zwerpel/ZWERPEL.HS" "$home/.local/bin/zwerpel"
if as_player 'make uninstall' && [ ! -e "$home/.local/bin/zwerpel" ] && [ "$(sha256sum <"$scores" 2>/dev/null)" = "$before" ]; then
    pass "an older install's manifest that lists the scores: make uninstall keeps them"
else
    fail "an older install's manifest that lists the scores: make uninstall keeps them" "$(tail -3 "$WORK/make.log" | tr '\n' '|')"
fi

# A build that fails shows why, whichever tool said it, and the log's place:
# the linker (a function declared and called but defined nowhere), then the
# compiler.
failed_line="make: het bouwen is mislukt; het hele verslag staat in build/build.log"
cp "$WORK/src/src/main.cpp" "$WORK/main.cpp"
printf 'int zwerpel_nowhere();\nint zwerpel_called = zwerpel_nowhere();\n' >>"$WORK/src/src/main.cpp"
if ! as_player 'make build' && grep -q "^/usr/bin/ld: " "$WORK/make.log" \
    && grep -q "undefined reference to .zwerpel_nowhere()" "$WORK/make.log" \
    && grep -qxF "$failed_line" "$WORK/make.log"; then
    pass "a failed link: the linker's own line and the log's place"
else
    fail "a failed link: the linker's own line and the log's place" "$(tail -5 "$WORK/make.log" | tr '\n' '|')"
fi
cp "$WORK/main.cpp" "$WORK/src/src/main.cpp"
echo 'int broken(' >>"$WORK/src/src/main.cpp"
if ! as_player 'make build' && grep -q 'main.cpp.*error' "$WORK/make.log" && grep -qxF "$failed_line" "$WORK/make.log"; then
    pass "a failed build: the error and the log's place"
else
    fail "a failed build: the error and the log's place" "$(tail -5 "$WORK/make.log" | tr '\n' '|')"
fi

echo "home install: $PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
