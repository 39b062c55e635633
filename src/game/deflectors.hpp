// The slanted mirrors: their fixed places, their random slants, the turning
// rule every mover obeys, and the row keys that flip them.
#pragma once

#include <array>
#include <cstdint>

#include "console/types.hpp"
#include "game/playfield.hpp"

namespace zwerpel {

// A step of one cell: one member is 0, the other +1 or -1. Rows grow downwards.
struct Direction {
    std::int16_t column = 0;
    std::int16_t row = 0;

    friend bool operator==(const Direction&, const Direction&) = default;
};

inline constexpr Direction kRight{1, 0};
inline constexpr Direction kLeft{-1, 0};
inline constexpr Direction kDown{0, 1};
inline constexpr Direction kUp{0, -1};

inline Position operator+(Position cell, Direction step) {
    return {static_cast<std::int16_t>(cell.column + step.column), static_cast<std::int16_t>(cell.row + step.row)};
}
inline Position operator-(Position cell, Direction step) {
    return {static_cast<std::int16_t>(cell.column - step.column), static_cast<std::int16_t>(cell.row - step.row)};
}

// The rows the keys control, and the slots per row.
inline constexpr int kFirstKeyRow = 2;
inline constexpr int kLastKeyRow = 12;
inline constexpr int kSlotsPerRow = 3;

// DeflectorTable[row][slot]: the column of a deflector in rows 2-12, slots
// 1-3, or 0 for an empty slot. Row 0-1 and slot 0 are unused.
extern const std::array<std::array<std::int16_t, kSlotsPerRow + 1>, kLastKeyRow + 1> DeflectorTable;

// Gives each deflector of the table its own random slant, one rnd() each, row
// by row and slot by slot.
void place_deflectors();

// The direction of a mover that has just stepped onto a deflector of `slant`.
Direction deflect(Direction direction, int slant);

// Flips every deflector of `row` (2-12) and shows the new slant, except under
// the snake.
void flip_row(int row);

// Takes every waiting key: row keys flip their rows, Esc stops the loop (keys
// after it keep waiting), other keys are dropped.
void handle_keys();

}  // namespace zwerpel
