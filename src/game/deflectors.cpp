#include "game/deflectors.hpp"

#include "console/screen.hpp"
#include "console/timing.hpp"
#include "program/state.hpp"

namespace zwerpel {

const std::array<std::array<std::int16_t, kSlotsPerRow + 1>, kLastKeyRow + 1> DeflectorTable = {{
    {0, 0, 0, 0},    // row 0: unused
    {0, 0, 0, 0},    // row 1: the ring
    {0, 20, 33, 0},  // row 2, key "1"
    {0, 13, 45, 0},  // row 3, key "2"
    {0, 3, 23, 38},  // row 4, key "3"
    {0, 7, 53, 0},   // row 5, key "4"
    {0, 28, 43, 0},  // row 6, key "5"
    {0, 18, 50, 0},  // row 7, key "6"
    {0, 11, 35, 0},  // row 8, key "7"
    {0, 25, 55, 0},  // row 9, key "8"
    {0, 5, 48, 0},   // row 10, key "9"
    {0, 15, 40, 0},  // row 11, key "0"
    {0, 9, 30, 0},   // row 12, key "-"
}};

namespace {

// The playfield row a row key controls, or 0 for any other key.
int row_of_key(const KeyString& key) {
    if (key.size() != 1) return 0;
    const char ch = key[0];
    if (ch == '0') return 11;
    if (ch == '-') return 12;
    if (ch >= '1' && ch <= '9') return ch - '0' + 1;
    return 0;
}

}  // namespace

void place_deflectors() {
    for (int row = kFirstKeyRow; row <= kLastKeyRow; ++row) {
        for (int slot = 1; slot <= kSlotsPerRow; ++slot) {
            const std::int16_t column = DeflectorTable[row][slot];
            if (column == 0) continue;
            const double r = rnd();
            Playfield[column][row] = static_cast<int>(r * 2) == 0 ? kSlash : kBackslash;
        }
    }
}

Direction deflect(Direction direction, int slant) {
    const auto dc = direction.column;
    const auto dr = direction.row;
    if (slant == kSlash) {
        if (dr == 0) return {0, static_cast<std::int16_t>(-dc)};
        return {static_cast<std::int16_t>(-dr), 0};
    }
    if (dr == 0) return {0, dc};
    return {dr, 0};
}

void flip_row(int row) {
    for (int slot = 1; slot <= kSlotsPerRow; ++slot) {
        const std::int16_t column = DeflectorTable[row][slot];
        if (column == 0) continue;
        std::int16_t& value = Playfield[column][row];
        const Position cell{column, static_cast<std::int16_t>(row)};
        // A negative value is a deflector the snake lies on: the slant changes
        // under its "@" and shows once the tail has left the cell.
        switch (value) {
            case kSlash:
                value = kBackslash;
                draw_code_at(cell, kBackslash, kDeflectorColor);
                break;
            case -kSlash:
                value = -kBackslash;
                break;
            case kBackslash:
                value = kSlash;
                draw_code_at(cell, kSlash, kDeflectorColor);
                break;
            case -kBackslash:
                value = -kSlash;
                break;
            default:
                break;
        }
    }
}

void handle_keys() {
    for (;;) {
        LastKey = inkey();
        if (const int row = row_of_key(LastKey); row != 0) {
            flip_row(row);
            continue;
        }
        if (is_escape(LastKey) || LastKey.empty()) return;
    }
}

}  // namespace zwerpel
