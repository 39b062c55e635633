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
    bool ctrl;
    std::optional<KeyString> outside;  // on any other screen
    std::optional<KeyString> editing;  // while the name editor is open
};

const std::optional<KeyString> kBrowsers = std::nullopt;  // left to the browser

TEST(KeyFromEvent, TheGameTakesOnlyTheKeysItUsesWhereItUsesThem) {
    const EventCase cases[] = {
        // Characters, Enter, Backspace and Esc: every screen reads them.
        {"a", false, "a", "a"},
        {"Z", false, "Z", "Z"},
        {" ", false, " ", " "},
        {"9", false, "9", "9"},
        {"-", false, "-", "-"},
        {"~", false, "~", "~"},
        {"\u00EB", false, KeyString(1, char(137)), KeyString(1, char(137))},  // ë
        {"\u00C7", false, KeyString(1, char(128)), KeyString(1, char(128))},  // Ç
        {"\u00DF", false, KeyString(1, char(225)), KeyString(1, char(225))},  // ß
        {"\u00BD", false, KeyString(1, char(171)), KeyString(1, char(171))},  // ½
        {"Enter", false, "\r", "\r"},
        {"Enter", false, "\r", "\r"},
        {"Backspace", false, "\b", "\b"},
        {"Escape", false, "\x1b", "\x1b"},
        // The editor's own keys, only while it is open.
        {"ArrowLeft", false, kBrowsers, extended_key(scan::Left)},
        {"ArrowRight", false, kBrowsers, extended_key(scan::Right)},
        {"Home", false, kBrowsers, extended_key(scan::Home)},
        {"End", false, kBrowsers, extended_key(scan::End)},
        {"Insert", false, kBrowsers, extended_key(scan::Insert)},
        {"Delete", false, kBrowsers, extended_key(scan::Delete)},
        {"y", true, kBrowsers, "\x19"},
        {"Y", true, kBrowsers, "\x19"},
        // Keys no screen acts on stay the browser's everywhere: the
        // function keys (F5 reloads), Tab and Shift+Tab (focus), the keys
        // that scroll, Ctrl with anything but Y in the editor (Ctrl+R, L,
        // T, W, F, P, S, D ...).
        {"F1", false, kBrowsers, kBrowsers},
        {"F5", false, kBrowsers, kBrowsers},
        {"F10", false, kBrowsers, kBrowsers},
        {"F11", false, kBrowsers, kBrowsers},
        {"Tab", false, kBrowsers, kBrowsers},
        {"Tab", false, kBrowsers, kBrowsers},
        {"ArrowUp", false, kBrowsers, kBrowsers},
        {"ArrowDown", false, kBrowsers, kBrowsers},
        {"PageUp", false, kBrowsers, kBrowsers},
        {"PageDown", false, kBrowsers, kBrowsers},
        {"r", true, kBrowsers, kBrowsers},
        {"l", true, kBrowsers, kBrowsers},
        {"t", true, kBrowsers, kBrowsers},
        {"w", true, kBrowsers, kBrowsers},
        {"f", true, kBrowsers, kBrowsers},
        {"p", true, kBrowsers, kBrowsers},
        {"s", true, kBrowsers, kBrowsers},
        {"d", true, kBrowsers, kBrowsers},
        {"1", true, kBrowsers, kBrowsers},
        {"ArrowLeft", true, kBrowsers, kBrowsers},
        {"Enter", true, kBrowsers, kBrowsers},
        // Keys a PC keyboard has no code for, and characters code page 437
        // cannot show.
        {"Shift", false, kBrowsers, kBrowsers},
        {"Control", false, kBrowsers, kBrowsers},
        {"Dead", false, kBrowsers, kBrowsers},
        {"Unidentified", false, kBrowsers, kBrowsers},
        {"\u20AC", false, kBrowsers, kBrowsers},  // €
        {"\u263A", false, kBrowsers, kBrowsers},  // ☺, the glyph of code 1, is no key
        {"\U0001F600", false, kBrowsers, kBrowsers},
        {"", false, kBrowsers, kBrowsers},
        {"ab", false, kBrowsers, kBrowsers},
        {"\xC3", false, kBrowsers, kBrowsers},      // a broken UTF-8 sequence
        {"\xC1\x81", false, kBrowsers, kBrowsers},  // an overlong form of "A"
        {"\xC3\x41", false, kBrowsers, kBrowsers},  // a cut sequence and "A": two characters
    };
    for (const auto& c : cases) {
        EXPECT_EQ(key_text(key_from_event(c.key, c.ctrl, false)), key_text(c.outside))
            << "key \"" << c.key << "\" ctrl " << c.ctrl << " outside the editor";
        EXPECT_EQ(key_text(key_from_event(c.key, c.ctrl, true)), key_text(c.editing))
            << "key \"" << c.key << "\" ctrl " << c.ctrl << " in the editor";
    }
}

}  // namespace
}  // namespace zwerpel::web
