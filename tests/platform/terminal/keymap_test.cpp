// Keys from the terminal in the PC's KeyString form.
#include "platform/terminal/keymap.hpp"

#include <gtest/gtest.h>

#include "support/key_text.hpp"
#include <ncursesw/curses.h>

#include <optional>
#include <string>

namespace zwerpel::terminal {
namespace {

using testing::key_text;

struct CharacterCase {
    char32_t ch;
    std::optional<KeyString> key;
};

TEST(KeyFromCharacter, ControlCodesAsciiAndCodePage437) {
    const CharacterCase cases[] = {
        {U'a', "a"},
        {U'Z', "Z"},
        {U' ', " "},
        {U'-', "-"},
        {U'0', "0"},
        {U'~', "~"},
        {13, "\r"},                              // Enter
        {27, "\x1b"},                            // Esc
        {9, "\t"},                               // Tab
        {8, "\b"},                               // Ctrl+H, or Backspace on some terminals
        {127, "\b"},                             // Backspace on most terminals
        {1, "\x01"},                             // Ctrl+A
        {26, "\x1a"},                            // Ctrl+Z as a key (when it is not a signal)
        {0, extended_key(3)},                    // Ctrl+@ is a scan code on the PC
        {U'\u00EF', KeyString(1, char(139))},    // ï
        {U'\u00E9', KeyString(1, char(130))},    // é
        {U'\u00C7', KeyString(1, char(128))},    // Ç
        {U'\u00DF', KeyString(1, char(225))},    // ß
        {U'\u20AC', std::nullopt},               // € has no code page 437 code
        {U'\u263A', std::nullopt},               // ☺ is the glyph of code 1, which is Ctrl+A
        {U'\u4E2D', std::nullopt},
        {0x85, std::nullopt},                    // a C1 control
    };
    for (const auto& c : cases)
        EXPECT_EQ(key_text(key_from_character(c.ch)), key_text(c.key)) << "character U+" << std::hex << static_cast<int>(c.ch);
}

struct KeycodeCase {
    int code;
    const char* name;
    std::optional<KeyString> key;
};

TEST(KeyFromKeycode, CursorBlockKeypadAndFunctionKeysGiveScanCodes) {
    const KeycodeCase cases[] = {
        {KEY_HOME, "KEY_HOME", extended_key(71)},   {KEY_UP, "KEY_UP", extended_key(72)},
        {KEY_PPAGE, "KEY_PPAGE", extended_key(73)}, {KEY_LEFT, "KEY_LEFT", extended_key(75)},
        {KEY_RIGHT, "KEY_RIGHT", extended_key(77)}, {KEY_END, "KEY_END", extended_key(79)},
        {KEY_DOWN, "KEY_DOWN", extended_key(80)},   {KEY_NPAGE, "KEY_NPAGE", extended_key(81)},
        {KEY_IC, "KEY_IC", extended_key(82)},       {KEY_DC, "KEY_DC", extended_key(83)},
        {KEY_BTAB, "KEY_BTAB", extended_key(15)},
        // The keypad with Num Lock off gives the cursor block's codes.
        {KEY_A1, "KEY_A1", extended_key(71)},       {KEY_A3, "KEY_A3", extended_key(73)},
        {KEY_C1, "KEY_C1", extended_key(79)},       {KEY_C3, "KEY_C3", extended_key(81)},
        // VT220-style names for Home and End.
        {KEY_FIND, "KEY_FIND", extended_key(71)},   {KEY_SELECT, "KEY_SELECT", extended_key(79)},
        // Shift with a cursor key is the cursor key.
        {KEY_SLEFT, "KEY_SLEFT", extended_key(75)}, {KEY_SR, "KEY_SR", extended_key(72)},
        {KEY_SDC, "KEY_SDC", extended_key(83)},
        {KEY_F(1), "KEY_F(1)", extended_key(59)},   {KEY_F(2), "KEY_F(2)", extended_key(60)},
        {KEY_F(9), "KEY_F(9)", extended_key(67)},   {KEY_F(10), "KEY_F(10)", extended_key(68)},
        {KEY_F(11), "KEY_F(11)", extended_key(133)}, {KEY_F(12), "KEY_F(12)", extended_key(134)},
        {KEY_F(13), "KEY_F(13)", extended_key(84)},  // Shift+F1
        {KEY_F(25), "KEY_F(25)", extended_key(94)},  // Ctrl+F1
        {KEY_F(49), "KEY_F(49)", extended_key(104)}, // Alt+F1
        {KEY_F(37), "KEY_F(37)", std::nullopt},      // Ctrl+Shift+F1: no PC code
        // Backspace is 8 whatever the terminal calls it; keypad Enter is Enter.
        {KEY_BACKSPACE, "KEY_BACKSPACE", "\b"},     {KEY_ENTER, "KEY_ENTER", "\r"},
        // Handled by the platform, or nothing on a PC keyboard.
        {KEY_RESIZE, "KEY_RESIZE", std::nullopt},   {KEY_MOUSE, "KEY_MOUSE", std::nullopt},
        {KEY_B2, "KEY_B2", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(key_text(key_from_keycode(c.code, c.name)), key_text(c.key)) << c.name;
}

TEST(KeyFromKeycode, ModifiedCursorKeysByTheirTerminfoNames) {
    const KeycodeCase cases[] = {
        {KEY_MAX + 1, "kLFT5", extended_key(115)},  // Ctrl+Left
        {KEY_MAX + 2, "kRIT5", extended_key(116)},  // Ctrl+Right
        {KEY_MAX + 3, "kHOM5", extended_key(119)},  // Ctrl+Home
        {KEY_MAX + 4, "kEND5", extended_key(117)},  // Ctrl+End
        {KEY_MAX + 5, "kPRV5", extended_key(132)},  // Ctrl+PgUp
        {KEY_MAX + 6, "kNXT5", extended_key(118)},  // Ctrl+PgDn
        {KEY_MAX + 7, "kUP2", extended_key(72)},    // Shift+Up
        {KEY_MAX + 8, "kDN3", extended_key(160)},   // Alt+Down
        {KEY_MAX + 9, "kDC6", extended_key(147)},   // Ctrl+Shift+Del
        {KEY_MAX + 10, "kLFT7", std::nullopt},      // Ctrl+Alt+Left
        {KEY_MAX + 11, "kxIN", std::nullopt},       // focus in
        {KEY_MAX + 12, "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(key_text(key_from_keycode(c.code, c.name)), key_text(c.key)) << c.name;
}

}  // namespace
}  // namespace zwerpel::terminal
