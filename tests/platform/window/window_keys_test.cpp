// The window's keys: SDL's key and text events as the PC's KeyStrings.
#include <gtest/gtest.h>

#include "platform/window/keys.hpp"

namespace zwerpel::window {
namespace {

KeyString ch(int code) { return KeyString(1, static_cast<char>(code)); }

TEST(WindowKeys, KeysWithoutTextGiveThePcCodes) {
    const struct {
        SDL_Keycode key;
        unsigned modifiers;
        KeyString expected;
    } cases[] = {
        {SDLK_RETURN, 0, ch(13)},          {SDLK_KP_ENTER, 0, ch(13)},
        {SDLK_BACKSPACE, 0, ch(8)},        {SDLK_ESCAPE, 0, ch(27)},
        {SDLK_TAB, 0, ch(9)},              {SDLK_TAB, KMOD_LSHIFT, extended_key(scan::ShiftTab)},
        {SDLK_HOME, 0, extended_key(71)},  {SDLK_UP, 0, extended_key(72)},
        {SDLK_PAGEUP, 0, extended_key(73)}, {SDLK_LEFT, KMOD_RSHIFT, extended_key(75)},
        {SDLK_RIGHT, 0, extended_key(77)}, {SDLK_END, 0, extended_key(79)},
        {SDLK_DOWN, 0, extended_key(80)},  {SDLK_PAGEDOWN, 0, extended_key(81)},
        {SDLK_INSERT, 0, extended_key(82)}, {SDLK_DELETE, 0, extended_key(83)},
        {SDLK_KP_7, 0, extended_key(71)},  {SDLK_KP_PERIOD, 0, extended_key(83)},
        {SDLK_F1, 0, extended_key(59)},    {SDLK_F10, 0, extended_key(68)},
        {SDLK_a, KMOD_LCTRL, ch(1)},       {SDLK_z, KMOD_RCTRL, ch(26)},
        {SDLK_SPACE, KMOD_LCTRL, extended_key(3)},
    };
    for (const auto& c : cases) EXPECT_EQ(key_from_keydown(c.key, c.modifiers), c.expected) << c.key;
}

TEST(WindowKeys, KeysThatTypeTextWaitForTheirTextEvent) {
    // Letters, digits, space, and the keypad's digits with Num Lock on.
    for (SDL_Keycode key : {SDLK_a, SDLK_1, SDLK_SPACE, SDLK_MINUS, SDLK_KP_7, SDLK_KP_PERIOD}) {
        EXPECT_FALSE(key_from_keydown(key, KMOD_NUM)) << key;
    }
    EXPECT_FALSE(key_from_keydown(SDLK_a, KMOD_LSHIFT));
    EXPECT_FALSE(key_from_keydown(SDLK_LSHIFT, 0));
}

TEST(WindowKeys, TextArrivesInCodePage437) {
    EXPECT_EQ(keys_from_text("a"), (std::vector<KeyString>{"a"}));
    EXPECT_EQ(keys_from_text("?"), (std::vector<KeyString>{"?"}));
    // é ë ü ö: 130 137 129 148; a character code page 437 lacks is dropped.
    EXPECT_EQ(keys_from_text("é€ëü ö"), (std::vector<KeyString>{ch(130), ch(137), ch(129), " ", ch(148)}));
    EXPECT_TRUE(keys_from_text("\xff\xfe").empty());
    // Broken UTF-8 types nothing, and takes nothing after it with it; an
    // overlong form of a character is not that character.
    EXPECT_EQ(keys_from_text("\xC3" "A"), (std::vector<KeyString>{"A"}));
    EXPECT_EQ(keys_from_text("\xE2\x95" "b\x80"), (std::vector<KeyString>{"b"}));
    EXPECT_TRUE(keys_from_text("\xE0\x81\x81").empty());
}

TEST(WindowKeys, AltEnterAndF11SwitchFullScreen) {
    EXPECT_TRUE(is_full_screen_toggle(SDLK_F11, 0));
    EXPECT_TRUE(is_full_screen_toggle(SDLK_RETURN, KMOD_LALT));
    EXPECT_TRUE(is_full_screen_toggle(SDLK_KP_ENTER, KMOD_RALT));
    EXPECT_FALSE(is_full_screen_toggle(SDLK_RETURN, 0));
    EXPECT_FALSE(is_full_screen_toggle(SDLK_F10, KMOD_LALT));
}

}  // namespace
}  // namespace zwerpel::window
