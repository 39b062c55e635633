#include "platform/web/keymap.hpp"

#include <array>
#include <cctype>
#include <optional>

#include "console/cp437.hpp"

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

// The one code point of a UTF-8 text, or -1 when it holds more or less.
long single_code_point(std::string_view text) {
    if (text.empty()) return -1;
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || text.size() != length) return -1;
    long point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return -1;
        point = (point << 6) | (next & 0x3F);
    }
    return point;
}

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
    const long point = single_code_point(key);
    if (point < 0) return std::nullopt;
    const auto code = cp437_code(static_cast<char32_t>(point));
    // Codes below 32 are control codes when typed; their picture glyphs are
    // not keys.
    if (!code || *code < 32) return std::nullopt;
    return KeyString(1, static_cast<char>(*code));
}

}  // namespace zwerpel::web
