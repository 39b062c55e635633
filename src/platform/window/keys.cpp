/*
 * Key events go through a switch, two tables and a range sum to either a one-character string or
 * an extended key, while typed text is decoded from UTF-8 and mapped to code page 437. The two
 * paths must not both answer for one key press, or the caller would queue it twice. No state is
 * kept between calls.
 */
#include "platform/window/keys.hpp"

#include <array>

#include "console/cp437.hpp"
#include "console/utf8.hpp"

namespace zwerpel::window {

namespace {

struct KeyScan {
    SDL_Keycode key;
    int scan;
};

// The cursor block, as on the PC also with Shift held.
constexpr std::array kCursorBlock = {
    KeyScan{SDLK_HOME, scan::Home},         KeyScan{SDLK_UP, scan::Up},     KeyScan{SDLK_PAGEUP, scan::PageUp},
    KeyScan{SDLK_LEFT, scan::Left},         KeyScan{SDLK_RIGHT, scan::Right}, KeyScan{SDLK_END, scan::End},
    KeyScan{SDLK_DOWN, scan::Down},         KeyScan{SDLK_PAGEDOWN, scan::PageDown},
    KeyScan{SDLK_INSERT, scan::Insert},     KeyScan{SDLK_DELETE, scan::Delete},
};

// The keypad with Num Lock off gives the cursor block's scan codes.
constexpr std::array kKeypad = {
    KeyScan{SDLK_KP_7, scan::Home},  KeyScan{SDLK_KP_8, scan::Up},     KeyScan{SDLK_KP_9, scan::PageUp},
    KeyScan{SDLK_KP_4, scan::Left},  KeyScan{SDLK_KP_6, scan::Right},  KeyScan{SDLK_KP_1, scan::End},
    KeyScan{SDLK_KP_2, scan::Down},  KeyScan{SDLK_KP_3, scan::PageDown}, KeyScan{SDLK_KP_0, scan::Insert},
    KeyScan{SDLK_KP_PERIOD, scan::Delete},
};

KeyString character(int code) { return KeyString(1, static_cast<char>(code)); }

}  // namespace

std::optional<KeyString> key_from_keydown(SDL_Keycode key, unsigned modifiers) {
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return character(ascii::Enter);
        case SDLK_BACKSPACE: return character(ascii::Backspace);
        case SDLK_ESCAPE: return character(ascii::Esc);
        case SDLK_TAB: return shift ? extended_key(scan::ShiftTab) : character(ascii::Tab);
        case SDLK_F12: return extended_key(scan::F12);
        default: break;
    }
    for (const KeyScan& k : kCursorBlock)
        if (k.key == key) return extended_key(k.scan);
    // With Num Lock on, a keypad digit matches nothing in this function and yields nullopt, so
    // that its text event alone brings the digit.
    if ((modifiers & KMOD_NUM) == 0) {
        for (const KeyScan& k : kKeypad)
            if (k.key == key) return extended_key(k.scan);
    }
    // The sum relies on both SDL's codes and the scan codes running without gaps from F1 to F10:
    // F3 gives scan::F1 + 2. F12 lies outside that run and has its own case above.
    if (key >= SDLK_F1 && key <= SDLK_F10) return extended_key(scan::F1 + static_cast<int>(key - SDLK_F1));
    // Ctrl+letter types no text; the PC gives the control code 1-26.
    if (ctrl && key >= SDLK_a && key <= SDLK_z) return character(static_cast<int>(key - SDLK_a) + 1);
    if (ctrl && (key == SDLK_SPACE || key == SDLK_2)) return extended_key(scan::CtrlAt);
    return std::nullopt;
}

std::vector<KeyString> keys_from_text(std::string_view text) {
    std::vector<KeyString> keys;
    for (const char32_t glyph : utf8::decode(text)) {
        const std::optional<unsigned char> code = cp437_code(glyph);
        // Codes under 32 and 127 are dropped because they would read as control keys, as 27 does
        // for Esc.
        if (code && *code >= 32 && *code != 127) keys.push_back(character(*code));
    }
    return keys;
}

bool is_full_screen_toggle(SDL_Keycode key, unsigned modifiers) {
    // Ask this before key_from_keydown, which ignores Alt and would turn Alt+Enter into a plain
    // Enter.
    if (key == SDLK_F11) return true;
    return (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT) != 0;
}

}  // namespace zwerpel::window
