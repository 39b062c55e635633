// The one-line name editor and the key reader behind it.
#pragma once

#include <string>

#include "console/types.hpp"

namespace zwerpel {

// Bits of edit_name's exit_keys: further keys that close the field.
namespace exitkey {
inline constexpr int F1 = 1;           // F1 is bit 0 ... F10 bit 9: F1 << (n - 1) for Fn
inline constexpr int UpDown = 1024;    // cursor up, cursor down
inline constexpr int PageUpDown = 2048;
inline constexpr int Tabs = 4096;      // Tab, Shift+Tab
}  // namespace exitkey

// Waits for the next key and returns its character code (0-255; see ascii::
// for the control keys), or minus its scan code (see scan::) for a key
// without a character code. Blocks until a key comes.
int read_key_code();

// Edits `text` in a field of `max_length` characters at row, column (the
// field's first character). Returns when Enter, Esc or a key allowed by
// `exit_keys` is pressed; `last_key` is its code. On return `text` is padded
// with blanks to at least `max_length` characters and the cursor is visible
// at the cursor position. Writes in the current colour.
void edit_name(int row, int column, int max_length, std::string& text, int& last_key, int exit_keys);

}  // namespace zwerpel
