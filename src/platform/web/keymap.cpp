#include "platform/web/keymap.hpp"

#include <array>
#include <cctype>
#include <optional>

#include "console/cp437.hpp"
#include "console/utf8.hpp"

namespace zwerpel::web {

namespace {

struct NamedKey {
    std::string_view name;
    int scan;
};

// Keys without a character code, by their KeyboardEvent.key names.
constexpr std::array kScanKeys = {
    NamedKey{"Home", scan::Home},     NamedKey{"ArrowUp", scan::Up},      NamedKey{"PageUp", scan::PageUp},
    NamedKey{"ArrowLeft", scan::Left}, NamedKey{"ArrowRight", scan::Right}, NamedKey{"End", scan::End},
    NamedKey{"ArrowDown", scan::Down}, NamedKey{"PageDown", scan::PageDown}, NamedKey{"Insert", scan::Insert},
    NamedKey{"Delete", scan::Delete}, NamedKey{"F1", scan::F1},           NamedKey{"F2", scan::F1 + 1},
    NamedKey{"F3", scan::F1 + 2},     NamedKey{"F4", scan::F1 + 3},       NamedKey{"F5", scan::F1 + 4},
    NamedKey{"F6", scan::F1 + 5},     NamedKey{"F7", scan::F1 + 6},       NamedKey{"F8", scan::F1 + 7},
    NamedKey{"F9", scan::F1 + 8},     NamedKey{"F10", scan::F10},
};

// Keys that type a control code on the PC.
constexpr std::array kControlKeys = {
    NamedKey{"Enter", ascii::Enter}, NamedKey{"Backspace", ascii::Backspace}, NamedKey{"Escape", ascii::Esc},
    NamedKey{"Tab", ascii::Tab},
};

}  // namespace

std::optional<KeyString> key_from_event(std::string_view key, bool shift, bool ctrl) {
    if (ctrl) {
        if (key.size() != 1 || !std::isalpha(static_cast<unsigned char>(key[0]))) return std::nullopt;
        return KeyString(1, static_cast<char>(key[0] & 0x1F));
    }
    if (key == "Tab" && shift) return extended_key(scan::ShiftTab);
    for (const NamedKey& named : kControlKeys)
        if (named.name == key) return KeyString(1, static_cast<char>(named.scan));
    for (const NamedKey& named : kScanKeys)
        if (named.name == key) return extended_key(named.scan);
    const std::u32string points = utf8::decode(key);
    if (points.size() != 1) return std::nullopt;
    const auto code = cp437_code(points[0]);
    // Codes below 32 are control codes when typed; their picture glyphs are
    // not keys.
    if (!code || *code < 32) return std::nullopt;
    return KeyString(1, static_cast<char>(*code));
}

}  // namespace zwerpel::web
