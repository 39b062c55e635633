// Helpers for the game's tests: boards with chosen slants, drawn positions,
// and reading the game screen back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game/deflectors.hpp"
#include "game/monster.hpp"
#include "game/playfield.hpp"
#include "game/snake.hpp"
#include "game/turns.hpp"
#include "support/fixture.hpp"

namespace zwerpel::testing {

// The 23 rnd() values that give the table's deflectors, in table order, the
// slants of `slants` (23 characters, each '/' or '\').
inline std::vector<double> rnd_for_slants(std::string_view slants) {
    std::vector<double> values;
    for (const char slant : slants) values.push_back(slant == '/' ? 0.25 : 0.75);
    return values;
}

// A new board whose deflectors have the given slants.
inline void build_board_with(std::string_view slants) {
    script_rnd(rnd_for_slants(slants));
    build_board();
}

// The slants of the table's 23 deflectors, in table order, as on the board.
inline std::string board_slants() {
    std::string out;
    for (int row = kFirstKeyRow; row <= kLastKeyRow; ++row)
        for (int slot = 1; slot <= kSlotsPerRow; ++slot)
            if (const int column = DeflectorTable[row][slot]; column != 0)
                out += static_cast<char>(std::abs(Playfield[column][row]));
    return out;
}

inline constexpr std::string_view kAllSlash = "///////////////////////";
inline constexpr std::string_view kAllBackslash = "\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\";

// Sets the cells of playfield row `row` from column `first` on to the
// characters of `cells`: '.' a dot, ' ' empty, '/' and '\' deflectors.
inline void set_cells(int row, int first, std::string_view cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        std::int16_t value = kEmpty;
        switch (cells[i]) {
            case '.': value = kDot; break;
            case '/': value = kSlash; break;
            case '\\': value = kBackslash; break;
            default: break;
        }
        Playfield[first + static_cast<int>(i)][row] = value;
    }
}

// Removes every dot of the board and sets DotsLeft to match: a board on which
// only the dots a test puts back count.
inline void eat_every_dot() {
    for (auto& column : Playfield)
        for (auto& cell : column)
            if (cell == kDot) cell = kEmpty;
    DotsLeft = 0;
}

// Dots on the board, counted cell by cell.
inline int count_dots() {
    int dots = 0;
    for (int column = 1; column <= kFieldColumns; ++column)
        for (int row = 1; row <= kFieldRows; ++row) dots += Playfield[column][row] == kDot;
    return dots;
}

// The screen cell that shows playfield cell (column, row).
inline const Cell& screen_cell(int column, int row) { return Screen.at(row + 4, column + 10); }
inline std::string glyph_at(int column, int row) { return headless::text_at(row + 4, column + 10, 1); }

// `length` field cells of playfield row `row` from column `first`, as shown.
inline std::string field_text(int row, int first, int length) {
    return headless::text_at(row + 4, first + 10, length);
}

// The five-column number of the status box at `column`, as shown.
inline std::string status_text(int column) { return headless::text_at(22, column, 5); }

// Runs `ticks` game ticks; stops early, and returns false, when the turn ends.
inline bool run_ticks(int ticks) {
    for (int i = 0; i < ticks; ++i)
        if (game_tick()) return false;
    return true;
}

// A fresh game screen and board with the given slants, as play_game has it
// before its first turn; the snake and the monster on their start cells, as
// after every reset.
class GameTest : public HeadlessTest {
protected:
    void new_game(std::string_view slants) {
        begin_game();
        build_board_with(slants);
    }
};

}  // namespace zwerpel::testing
