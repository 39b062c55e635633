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
// its Shift and Ctrl states. Ctrl with a letter gives the letter's control
// code, as on the PC (Ctrl+Y clears a name); Ctrl with anything else is the
// browser's. Returns nothing for keys without a PC counterpart (those are
// left to the browser), and for characters code page 437 lacks.
std::optional<KeyString> key_from_event(std::string_view key, bool shift, bool ctrl);

}  // namespace zwerpel::web
