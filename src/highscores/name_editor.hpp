// The one-line name editor and the key reader behind it.
#pragma once

#include <string>

#include "console/types.hpp"

namespace zwerpel {

// Key codes of the keys the editor acts on: character codes, and minus the
// scan code for keys without one.
namespace keycode {
inline constexpr int Backspace = 8;
inline constexpr int Tab = 9;
inline constexpr int Enter = 13;
inline constexpr int CtrlY = 25;
inline constexpr int Esc = 27;
inline constexpr int ShiftTab = -scan::ShiftTab;
inline constexpr int F1 = -scan::F1;
inline constexpr int F10 = -scan::F10;
inline constexpr int Home = -scan::Home;
inline constexpr int Up = -scan::Up;
inline constexpr int PageUp = -scan::PageUp;
inline constexpr int Left = -scan::Left;
inline constexpr int Right = -scan::Right;
inline constexpr int End = -scan::End;
inline constexpr int Down = -scan::Down;
inline constexpr int PageDown = -scan::PageDown;
inline constexpr int Insert = -scan::Insert;
inline constexpr int Delete = -scan::Delete;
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
