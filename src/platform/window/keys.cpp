#include "platform/window/keys.hpp"

#include <array>

#include "console/cp437.hpp"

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

constexpr int kCtrlAt = 3;  // Ctrl+@ (Ctrl+Space): the PC's one control key with a scan code
constexpr int kF12 = 134;

KeyString character(int code) { return KeyString(1, static_cast<char>(code)); }

// The length of the UTF-8 sequence that starts with `lead`, 0 for a byte that
// cannot start one.
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead < 0xE0) return 2;
    if (lead >= 0xE0 && lead < 0xF0) return 3;
    if (lead >= 0xF0 && lead < 0xF5) return 4;
    return 0;
}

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
        case SDLK_F12: return extended_key(kF12);
        default: break;
    }
    for (const KeyScan& k : kCursorBlock)
        if (k.key == key) return extended_key(k.scan);
    if ((modifiers & KMOD_NUM) == 0) {
        for (const KeyScan& k : kKeypad)
            if (k.key == key) return extended_key(k.scan);
    }
    if (key >= SDLK_F1 && key <= SDLK_F10) return extended_key(scan::F1 + static_cast<int>(key - SDLK_F1));
    // Ctrl+letter types no text; the PC gives the control code 1-26.
    if (ctrl && key >= SDLK_a && key <= SDLK_z) return character(static_cast<int>(key - SDLK_a) + 1);
    if (ctrl && (key == SDLK_SPACE || key == SDLK_2)) return extended_key(kCtrlAt);
    return std::nullopt;
}

std::vector<KeyString> keys_from_text(std::string_view utf8) {
    std::vector<KeyString> keys;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const std::size_t length = sequence_length(lead);
        if (length == 0 || at + length > utf8.size()) {
            ++at;  // not UTF-8: skip the byte
            continue;
        }
        static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
        char32_t glyph = lead & kLeadBits[length];
        for (std::size_t i = 1; i < length; ++i) glyph = glyph << 6 | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
        at += length;
        const std::optional<unsigned char> code = cp437_code(glyph);
        if (code && *code >= 32 && *code != 127) keys.push_back(character(*code));
    }
    return keys;
}

bool is_full_screen_toggle(SDL_Keycode key, unsigned modifiers) {
    if (key == SDLK_F11) return true;
    return (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT) != 0;
}

}  // namespace zwerpel::window
