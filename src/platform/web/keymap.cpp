#include "platform/web/keymap.hpp"

#include <array>
#include <cctype>
#include <optional>
#include <string_view>

#include "console/cp437.hpp"
#include "console/utf8.hpp"

namespace zwerpel::web {

namespace {

struct NamedKey {
    std::string_view name;
    int scan;
};

// The name editor's keys without a character code, by their
// KeyboardEvent.key names.
constexpr std::array kEditorKeys = {
    NamedKey{"Home", scan::Home},       NamedKey{"ArrowLeft", scan::Left}, NamedKey{"ArrowRight", scan::Right},
    NamedKey{"End", scan::End},         NamedKey{"Insert", scan::Insert},  NamedKey{"Delete", scan::Delete},
};

// Keys that type a control code on the PC, and that every screen reads.
constexpr std::array kControlKeys = {
    NamedKey{"Enter", ascii::Enter}, NamedKey{"Backspace", ascii::Backspace}, NamedKey{"Escape", ascii::Esc},
};

// Ctrl+Y: the editor's clear-line key.
constexpr char kClearLine = 'y';

// Whether `text` (ASCII) stands on the screen from (row, column) on.
bool shows(const ScreenModel& screen, int row, int column, std::string_view text) {
    if (column + static_cast<int>(text.size()) - 1 > kColumns) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (screen.at(row, column + static_cast<int>(i)).code != static_cast<unsigned char>(text[i])) return false;
    return true;
}

bool shows_anywhere(const ScreenModel& screen, std::string_view text) {
    for (int row = 1; row <= kRows; ++row)
        for (int column = 1; column + static_cast<int>(text.size()) - 1 <= kColumns; ++column)
            if (shows(screen, row, column, text)) return true;
    return false;
}

// The game's field: its row labels stand at these columns, inside the box
// that spans columns 5 to 73; the rows 6 to 16 carry the keys in this order.
constexpr int kLeftLabel = 8;
constexpr int kRightLabel = 70;
constexpr int kBoxLeft = 5;
constexpr int kBoxRight = 73;
constexpr int kFirstKeyRow = 6;
constexpr std::string_view kRowKeys = "1234567890-";

// The row key of a tap on a game's field, when the row shows its labels.
std::optional<KeyString> row_key(const ScreenModel& screen, int row, int column) {
    if (row < kFirstKeyRow || row >= kFirstKeyRow + static_cast<int>(kRowKeys.size())) return std::nullopt;
    if (column < kBoxLeft || column > kBoxRight) return std::nullopt;
    const char key = kRowKeys[static_cast<std::size_t>(row - kFirstKeyRow)];
    const auto label = static_cast<unsigned char>(key);
    if (screen.at(row, kLeftLabel).code != label || screen.at(row, kRightLabel).code != label) return std::nullopt;
    return KeyString(1, key);
}

// The main menu: its heading, and its choices as "N." at column 30.
std::optional<KeyString> menu_key(const ScreenModel& screen, int row) {
    constexpr int kChoiceColumn = 30;
    if (!shows(screen, 11, 33, "HOOFDMENU")) return std::nullopt;
    const auto digit = screen.at(row, kChoiceColumn).code;
    if (digit < '1' || digit > '9' || screen.at(row, kChoiceColumn + 1).code != '.') return std::nullopt;
    return KeyString(1, static_cast<char>(digit));
}

}  // namespace

std::optional<KeyString> key_from_event(std::string_view key, bool ctrl, bool editing) {
    if (ctrl) {
        if (!editing || key.size() != 1 || std::tolower(static_cast<unsigned char>(key[0])) != kClearLine)
            return std::nullopt;
        return KeyString(1, static_cast<char>(key[0] & 0x1F));
    }
    for (const NamedKey& named : kControlKeys)
        if (named.name == key) return KeyString(1, static_cast<char>(named.scan));
    if (editing)
        for (const NamedKey& named : kEditorKeys)
            if (named.name == key) return extended_key(named.scan);
    const std::u32string points = utf8::decode(key);
    if (points.size() != 1) return std::nullopt;
    const auto code = cp437_code(points[0]);
    // Codes below 32 are control codes when typed; their picture glyphs are
    // not keys.
    if (!code || *code < 32) return std::nullopt;
    return KeyString(1, static_cast<char>(*code));
}

std::optional<KeyString> key_for_tap(const ScreenModel& screen, int row, int column) {
    if (row < 1 || row > kRows || column < 1 || column > kColumns || screen.cursor_visible) return std::nullopt;
    if (auto key = row_key(screen, row, column)) return key;
    if (auto key = menu_key(screen, row)) return key;
    if (shows(screen, 24, 30, "Druk op de spatiebalk")) return KeyString(1, row == 25 ? static_cast<char>(ascii::Esc) : ' ');
    if (shows_anywhere(screen, "Druk op een toets")) return KeyString(1, ' ');
    return std::nullopt;
}

}  // namespace zwerpel::web
