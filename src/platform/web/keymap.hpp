// Keys as a browser reports them, turned into the PC's KeyString form.
//
// A keydown event names its key (KeyboardEvent.key): the character it types,
// or a name such as "ArrowUp" or "F5". The program expects what a PC keyboard
// gives: a character code of code page 437, or code 0 and the key's scan code.
// Pure, so it can be checked without a browser.
#pragma once

#include <optional>
#include <string_view>

#include "console/types.hpp"

namespace zwerpel::web {

// The KeyString of a keydown event with KeyboardEvent.key `key` (UTF-8) and
// its Ctrl state, when the game takes that key; nothing when the
// key is left to the browser. The game takes only the keys it acts on, and
// only where it acts on them: characters, Enter, Backspace and Esc on every
// screen; the name editor's own keys (the cursor left and right, Home, End,
// Insert, Delete, and Ctrl+Y, which clears the name) only while `editing`.
// The function keys, Tab and Shift+Tab, the keys that scroll and every other
// Ctrl key are the browser's (reload, the address bar, focus ...), as are
// characters code page 437 lacks.
std::optional<KeyString> key_from_event(std::string_view key, bool ctrl, bool editing);

// The key that a tap on the picture's cell (row, column), 1-based, stands
// for on `screen`, read from the cells the screen shows:
// - a game's field row, between its two row labels (columns 5 to 73 of the
//   rows that show the same label at columns 8 and 70): that row's key;
// - a line of the main menu (its heading shown, a digit and "." at column
//   30): the line's digit;
// - the title: its "[Esc]" line Esc, the rest the space bar;
// - any other place of a screen that asks "Druk op een toets": the space bar.
// Nothing elsewhere, and nothing while the name editor shows the cursor
// (a tap there brings up the page's keyboard instead).
std::optional<KeyString> key_for_tap(const ScreenModel& screen, int row, int column);

}  // namespace zwerpel::web
