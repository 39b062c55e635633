// The board of the game and the game screen around it.
//
// Playfield is the only model of the board. Screen cells of the field are drawn
// from it; the snake and the monster are painted over it and never stored in
// it, except for the marks the snake leaves on deflectors it lies on.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zwerpel {

inline constexpr int kFieldColumns = 57;
inline constexpr int kFieldRows = 13;

// What a Playfield cell holds: a character code, or a negated deflector code
// while the snake lies on that deflector.
inline constexpr std::int16_t kDot = 249;
inline constexpr std::int16_t kEmpty = 32;
inline constexpr std::int16_t kSlash = 47;      // "/"
inline constexpr std::int16_t kBackslash = 92;  // "\"

// Dots on a new board: the 605 interior cells less the 23 deflectors.
inline constexpr std::int16_t kDotsOnNewBoard = 582;

// Colours of the game screen.
inline constexpr int kDotColor = 4;
inline constexpr int kDeflectorColor = 14;
inline constexpr int kSnakeColor = 15;
inline constexpr int kMonsterColor = 10;
inline constexpr int kStatusColor = 12;
inline constexpr int kMessageColor = 31;  // white, blinking

// Columns of the three numbers in the status box.
inline constexpr int kTurnColumn = 17;
inline constexpr int kDotsColumn = 42;
inline constexpr int kScoreColumn = 66;

// A playfield cell (column, row), both 1-based; (0, 0) stands for no cell.
struct Position {
    std::int16_t column = 0;
    std::int16_t row = 0;

    friend bool operator==(const Position&, const Position&) = default;
};

// Playfield[column][row]. Column 0 and row 0 exist in the storage but are
// never used, so the board is addressed with the same numbers it is drawn by.
using PlayfieldGrid = std::array<std::array<std::int16_t, kFieldRows + 1>, kFieldColumns + 1>;
extern PlayfieldGrid Playfield;

// Dots still on the board, shown as "Puntjes".
extern std::int16_t DotsLeft;

inline std::int16_t& field_at(Position cell) { return Playfield[cell.column][cell.row]; }

// True for a cell value that deflects a mover (an unmarked deflector).
inline bool is_deflector(int value) { return value == kSlash || value == kBackslash; }

// A fresh board: the ring, dots everywhere inside, the deflectors with new
// random slants, DotsLeft 582.
void build_board();

// Clears the screen and draws the title line and the status box.
void draw_game_screen();

// Draws the field box, the row-key labels and every cell, and takes every
// snake mark off the board.
void draw_playfield();

// A number of the status box, right-aligned in five columns from `column`.
void show_status_value(int column, std::int32_t value);

// The blinking three-row message box in the middle of the field; `text` has
// 21 characters.
void show_message(std::string_view text);

// Puts the cursor (hidden) on the screen cell that shows `cell`.
void locate_cell(Position cell);

// Writes the one character `code` at the cursor.
void print_code(int code);

// Writes `code` at `cell` in `color` on black.
void draw_code_at(Position cell, int code, int color);

}  // namespace zwerpel
