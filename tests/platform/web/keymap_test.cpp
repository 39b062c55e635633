// Keys from a browser's keydown events in the PC's KeyString form.
#include "platform/web/keymap.hpp"

#include <gtest/gtest.h>

#include "support/key_text.hpp"

#include <optional>
#include <string>

namespace zwerpel::web {
namespace {

using testing::key_text;

struct EventCase {
    const char* key;  // KeyboardEvent.key, UTF-8
    bool shift;
    std::optional<KeyString> expected;
    bool ctrl = false;
};

TEST(KeyFromEvent, CharactersControlKeysAndScanCodes) {
    const EventCase cases[] = {
        {"a", false, "a"},
        {"Z", true, "Z"},
        {" ", false, " "},
        {"9", false, "9"},
        {"~", true, "~"},
        {"\u00EB", false, KeyString(1, char(137))},  // ë
        {"\u00C7", true, KeyString(1, char(128))},   // Ç
        {"\u00DF", false, KeyString(1, char(225))},  // ß
        {"\u00BD", false, KeyString(1, char(171))},  // ½
        {"Enter", false, "\r"},
        {"Enter", true, "\r"},
        {"Backspace", false, "\b"},
        {"Escape", false, "\x1b"},
        {"Tab", false, "\t"},
        {"Tab", true, extended_key(scan::ShiftTab)},
        {"ArrowUp", false, extended_key(scan::Up)},
        {"ArrowDown", true, extended_key(scan::Down)},
        {"ArrowLeft", false, extended_key(scan::Left)},
        {"ArrowRight", false, extended_key(scan::Right)},
        {"Home", false, extended_key(scan::Home)},
        {"End", false, extended_key(scan::End)},
        {"PageUp", false, extended_key(scan::PageUp)},
        {"PageDown", false, extended_key(scan::PageDown)},
        {"Insert", false, extended_key(scan::Insert)},
        {"Delete", false, extended_key(scan::Delete)},
        {"F1", false, extended_key(scan::F1)},
        {"F5", false, extended_key(63)},
        {"F10", false, extended_key(scan::F10)},
        // Left to the browser: keys a PC keyboard has no code for, and
        // characters code page 437 cannot show.
        {"F11", false, std::nullopt},
        {"F12", false, std::nullopt},
        {"Shift", true, std::nullopt},
        {"Control", false, std::nullopt},
        {"Dead", false, std::nullopt},
        {"Unidentified", false, std::nullopt},
        {"\u20AC", false, std::nullopt},  // €
        {"\u263A", false, std::nullopt},  // ☺, the glyph of code 1, is no key
        {"\U0001F600", false, std::nullopt},
        {"", false, std::nullopt},
        {"ab", false, std::nullopt},
        // Ctrl with a letter types its control code; with anything else it
        // is the browser's.
        {"y", false, "\x19", true},
        {"Y", true, "\x19", true},
        {"a", false, "\x01", true},
        {"1", false, std::nullopt, true},
        {"ArrowLeft", false, std::nullopt, true},
        {"Enter", false, std::nullopt, true},
        {"\xC3", false, std::nullopt},  // a broken UTF-8 sequence
        {"\xC1\x81", false, std::nullopt},  // an overlong form of "A"
        {"\xC3\x41", false, std::nullopt},  // a cut sequence and "A": two characters
    };
    for (const auto& c : cases)
        EXPECT_EQ(key_text(key_from_event(c.key, c.shift, c.ctrl)), key_text(c.expected))
            << "key \"" << c.key << "\" shift " << c.shift << " ctrl " << c.ctrl;
}

}  // namespace
}  // namespace zwerpel::web
