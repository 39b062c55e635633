// Keys as SDL reports them, turned into the PC's KeyString form.
//
// A key with a character arrives twice: as a key event and as the text it
// typed. The text gives the character (in code page 437); the key event
// gives everything that types no text: Enter, Backspace, Tab, Esc, the cursor
// block, the keypad without Num Lock, the function keys and Ctrl+letter.
// Pure functions, checked without a display.
#pragma once

#include <SDL_keycode.h>

#include <optional>
#include <string_view>
#include <vector>

#include "console/types.hpp"

namespace zwerpel::window {

// The key a key-down event stands for, or nothing when its text event will
// bring it (or it has no PC counterpart). `modifiers` is SDL's KMOD_* mask.
std::optional<KeyString> key_from_keydown(SDL_Keycode key, unsigned modifiers);

// The keys a text-input event typed (UTF-8): one per character that code
// page 437 has; others are dropped.
std::vector<KeyString> keys_from_text(std::string_view utf8);

// Alt+Enter and F11 switch full screen instead of being keys.
bool is_full_screen_toggle(SDL_Keycode key, unsigned modifiers);

}  // namespace zwerpel::window
