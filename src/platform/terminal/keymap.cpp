#include "platform/terminal/keymap.hpp"

#include <ncursesw/curses.h>

#include <array>
#include <string>

#include "console/cp437.hpp"

namespace zwerpel::terminal {

namespace {

struct KeyScan {
    int code;
    int scan;
};

// The cursor block and the keypad with Num Lock off, under their ncurses
// names. The keypad's own codes (KEY_A1 ...) give the same scan codes, as on
// the PC; KEY_FIND and KEY_SELECT are what VT220-style terminals call Home
// and End. Shifted cursor keys give the plain key's scan code, as on the PC.
constexpr std::array kPlainKeys = {
    KeyScan{KEY_HOME, scan::Home},       KeyScan{KEY_A1, scan::Home},
    KeyScan{KEY_FIND, scan::Home},       KeyScan{KEY_SHOME, scan::Home},
    KeyScan{KEY_UP, scan::Up},           KeyScan{KEY_SR, scan::Up},
    KeyScan{KEY_PPAGE, scan::PageUp},    KeyScan{KEY_A3, scan::PageUp},
    KeyScan{KEY_SPREVIOUS, scan::PageUp},
    KeyScan{KEY_LEFT, scan::Left},       KeyScan{KEY_SLEFT, scan::Left},
    KeyScan{KEY_RIGHT, scan::Right},     KeyScan{KEY_SRIGHT, scan::Right},
    KeyScan{KEY_END, scan::End},         KeyScan{KEY_C1, scan::End},
    KeyScan{KEY_SELECT, scan::End},      KeyScan{KEY_SEND, scan::End},
    KeyScan{KEY_DOWN, scan::Down},       KeyScan{KEY_SF, scan::Down},
    KeyScan{KEY_NPAGE, scan::PageDown},  KeyScan{KEY_C3, scan::PageDown},
    KeyScan{KEY_SNEXT, scan::PageDown},
    KeyScan{KEY_IC, scan::Insert},       KeyScan{KEY_SIC, scan::Insert},
    KeyScan{KEY_DC, scan::Delete},       KeyScan{KEY_SDC, scan::Delete},
    KeyScan{KEY_BTAB, scan::ShiftTab},
};

// Cursor-block keys with modifiers, as terminfo's extended names spell them:
// the base name and a digit, 2 Shift, 3 Alt, 4 Shift+Alt, 5 Ctrl, 6 Ctrl+Shift.
struct ModifiedKey {
    std::string_view base;
    int plain, ctrl, alt;
};
constexpr std::array kModifiedKeys = {
    ModifiedKey{"kHOM", scan::Home, scan::CtrlHome, scan::AltHome},
    ModifiedKey{"kUP", scan::Up, scan::CtrlUp, scan::AltUp},
    ModifiedKey{"kPRV", scan::PageUp, scan::CtrlPageUp, scan::AltPageUp},
    ModifiedKey{"kLFT", scan::Left, scan::CtrlLeft, scan::AltLeft},
    ModifiedKey{"kRIT", scan::Right, scan::CtrlRight, scan::AltRight},
    ModifiedKey{"kEND", scan::End, scan::CtrlEnd, scan::AltEnd},
    ModifiedKey{"kDN", scan::Down, scan::CtrlDown, scan::AltDown},
    ModifiedKey{"kNXT", scan::PageDown, scan::CtrlPageDown, scan::AltPageDown},
    ModifiedKey{"kIC", scan::Insert, scan::CtrlInsert, scan::AltInsert},
    ModifiedKey{"kDC", scan::Delete, scan::CtrlDelete, scan::AltDelete},
};

std::optional<KeyString> function_key(int number) {
    // Terminals of the xterm family number the modified function keys on:
    // F13-F24 are Shift+F1-F12, F25-F36 Ctrl+F1-F12, F49-F60 Alt+F1-F12.
    const int group = (number - 1) / 12;  // 0 plain, 1 Shift, 2 Ctrl, 3 Ctrl+Shift, 4 Alt
    const int key = (number - 1) % 12 + 1;
    static constexpr std::array<int, 5> kFirst = {scan::F1, scan::ShiftF1, scan::CtrlF1, 0, scan::AltF1};
    static constexpr std::array<int, 5> kEleventh = {scan::F11, scan::ShiftF11, scan::CtrlF11, 0, scan::AltF11};
    if (number < 1 || group > 4 || kFirst[group] == 0) return std::nullopt;
    return extended_key(key <= 10 ? kFirst[group] + key - 1 : kEleventh[group] + key - 11);
}

std::optional<KeyString> modified_key(std::string_view name) {
    if (name.size() < 2) return std::nullopt;
    const char modifier = name.back();
    const std::string_view base = name.substr(0, name.size() - 1);
    for (const ModifiedKey& key : kModifiedKeys) {
        if (key.base != base) continue;
        switch (modifier) {
            case '2': return extended_key(key.plain);
            case '3': case '4': return extended_key(key.alt);
            case '5': case '6': return extended_key(key.ctrl);
            default: return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<KeyString> key_from_character(char32_t ch) {
    // Ctrl+@ (and Ctrl+Space) is the one control key the PC reports as a scan code.
    if (ch == 0) return extended_key(scan::CtrlAt);
    // Terminals send DEL for the Backspace key; the PC's Backspace is 8.
    if (ch == 127) return KeyString(1, static_cast<char>(ascii::Backspace));
    // Control codes (Enter 13, Tab 9, Esc 27, Ctrl+letter 1-26) and ASCII pass as they are.
    if (ch < 127) return KeyString(1, static_cast<char>(ch));
    // Other characters arrive as Unicode; the program knows them by their code
    // page 437 code. The picture glyphs of codes 1-31 are no keys.
    const auto code = cp437_code(ch);
    if (!code || *code < 128) return std::nullopt;
    return KeyString(1, static_cast<char>(*code));
}

std::optional<KeyString> key_from_keycode(int code, std::string_view name) {
    if (code == KEY_BACKSPACE) return KeyString(1, static_cast<char>(ascii::Backspace));
    if (code == KEY_ENTER) return KeyString(1, static_cast<char>(ascii::Enter));
    for (const KeyScan& key : kPlainKeys)
        if (key.code == code) return extended_key(key.scan);
    if (code >= KEY_F(1) && code <= KEY_F(60)) return function_key(code - KEY_F0);
    if (code > KEY_MAX) return modified_key(name);
    return std::nullopt;
}

}  // namespace zwerpel::terminal
