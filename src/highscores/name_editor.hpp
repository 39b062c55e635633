// The one-line name editor and the key reader behind it.
#pragma once

#include <string>

namespace zwerpel {

// Key codes of the keys the editor acts on: character codes, and minus the
// scan code for keys without one.
namespace keycode {
inline constexpr int Backspace = 8;
inline constexpr int Tab = 9;
inline constexpr int Enter = 13;
inline constexpr int CtrlY = 25;
inline constexpr int Esc = 27;
inline constexpr int ShiftTab = -15;
inline constexpr int F1 = -59;
inline constexpr int F10 = -68;
inline constexpr int Home = -71;
inline constexpr int Up = -72;
inline constexpr int PageUp = -73;
inline constexpr int Left = -75;
inline constexpr int Right = -77;
inline constexpr int End = -79;
inline constexpr int Down = -80;
inline constexpr int PageDown = -81;
inline constexpr int Insert = -82;
inline constexpr int Delete = -83;
}  // namespace keycode

// Bits of edit_name's exit_keys: further keys that close the field.
namespace exitkey {
inline constexpr int F1 = 1;           // F1 is bit 0 ... F10 bit 9
inline constexpr int UpDown = 1024;    // cursor up, cursor down
inline constexpr int PageUpDown = 2048;
inline constexpr int Tabs = 4096;      // Tab, Shift+Tab
}  // namespace exitkey

// Waits for the next key and returns its character code, or minus its scan
// code for a key without a character code.
int read_key_code();

// Edits `text` in a field of `max_length` characters at row, column (the
// field's first character). Returns when Enter, Esc or a key allowed by
// `exit_keys` is pressed; `last_key` is its code. On return `text` is padded
// with blanks to at least `max_length` characters and the cursor is visible
// at the cursor position. Writes in the current colour.
void edit_name(int row, int column, int max_length, std::string& text, int& last_key, int exit_keys);

}  // namespace zwerpel
