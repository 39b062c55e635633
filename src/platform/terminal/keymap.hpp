// Keys as the terminal reports them, turned into the PC's KeyString form.
//
// ncurses hands over either a character (a Unicode code point, or a control
// code) or a KEY_* code for a key it recognised from its escape sequence. The
// program expects what a PC keyboard gives: a character code, or code 0 and
// the key's scan code. This mapping is a pure function so it can be checked
// without a terminal.
#pragma once

#include <optional>
#include <string_view>

#include "console/types.hpp"

namespace zwerpel::terminal {

// A character read from the terminal (wget_wch returned OK). Returns nothing
// for characters the PC keyboard cannot produce.
std::optional<KeyString> key_from_character(char32_t ch);

// A key ncurses recognised (wget_wch returned KEY_CODE_YES). `name` is what
// keyname() says for it; it identifies the modified cursor keys ("kLFT5"),
// which have no fixed KEY_* number. Returns nothing for keys without a PC
// counterpart, and for KEY_RESIZE, which the platform handles itself.
std::optional<KeyString> key_from_keycode(int code, std::string_view name);

}  // namespace zwerpel::terminal
