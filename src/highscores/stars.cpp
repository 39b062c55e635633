#include "highscores/stars.hpp"

#include <array>
#include <cmath>
#include <string_view>

#include "console/screen.hpp"
#include "console/timing.hpp"

namespace zwerpel {

namespace {

// The fixed star field over rows 1-6, columns 1-78; columns 79 and 80 stay blank.
constexpr std::array<std::string_view, 6> kStarRows = {
    "   * *   * * *     * *   * *     * *   * * *   * *   *     *   * * *     * * *",
    " * *   *   *     * * *     *   * * * * * * *   *   *   * *     *     * *   * *",
    "   * * * * * * * * *       * * * * *       * *   *   *       *     *   *   * *",
    "   * *   *   * * * * * *     * *     *   * * * *   *   *   * *     * *     *  ",
    " * * *   *   * *   * *   * * * * *   *   * *     * * *     *     * *   *   * *",
    " * *  *  * * *   * * * *     *   *   * * *         * * *      * *   *   * *   ",
};

// Where twinkling stars may appear: the rows and columns between the star field
// and the bottom rows, clear of the last two columns.
constexpr int kTwinkleTop = 7;
constexpr int kTwinkleRows = 17;
constexpr int kTwinkleColumns = 78;

struct CellPos {
    int row;
    int column;
};

// A random blank cell of the twinkle area. Only blanks are taken, so the stars
// fall between the words of whatever text the screen holds and never on it.
CellPos pick_blank_cell() {
    for (;;) {
        const int row = kTwinkleTop + static_cast<int>(std::floor(kTwinkleRows * rnd()));
        const int column = 1 + static_cast<int>(std::floor(kTwinkleColumns * rnd()));
        if (char_at(row, column) == 32) return {row, column};
    }
}

}  // namespace

void draw_star_background() {
    set_color(11, 0);
    clear_screen();
    for (int row = 1; row <= 6; ++row) {
        print_at(row, 1, kStarRows[row - 1]);
    }
}

void twinkle_step() {
    // All three cells are chosen before any star is drawn, so a later pick never
    // sees an earlier star as occupied; two picks may share a cell.
    std::array<CellPos, 3> cells{};
    for (CellPos& cell : cells) cell = pick_blank_cell();

    set_color(7, 0);
    for (const CellPos& cell : cells) {
        print_at(cell.row, cell.column, "*");
    }
    delay(0.1);
    for (const CellPos& cell : cells) {
        print_at(cell.row, cell.column, " ");
    }
}

}  // namespace zwerpel
