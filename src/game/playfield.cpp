/*
 * Fills the Playfield grid and paints it, with the boxes and texts around it, on the text screen.
 * build_board changes only the data and draw_playfield shows it, so a new board needs them in that
 * order. Status numbers and messages go straight to the screen and leave the grid alone.
 */
#include "game/playfield.hpp"

#include <cstdlib>
#include <string>

#include "console/cp437.hpp"
#include "console/screen.hpp"
#include "console/timing.hpp"
#include "game/deflectors.hpp"
#include "program/state.hpp"

namespace zwerpel {

PlayfieldGrid Playfield{};
std::int16_t DotsLeft = 0;

namespace {
const ResetHook PlayfieldReset([] {
    Playfield = {};
    DotsLeft = 0;
});
}  // namespace

namespace {

// The title line's own words, columns 51 to 74.
constexpr std::string_view kCreditText = " Een arcadespel in tekst";
static_assert(kCreditText.size() == 24);

std::string repeat(std::string_view unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
}

// A text of the box: `left`, `count` times `fill`, `right`, all given as UTF-8.
std::string box_line(std::string_view left, std::string_view fill, int count, std::string_view right) {
    // Whole UTF-8 units are repeated before the conversion, because a box character takes several
    // bytes there but one in code page 437.
    return cp437(std::string(left) + repeat(fill, count) + std::string(right));
}

void draw_title_line() {
    static const std::string title =
        " ZWERPEL" + std::string(4, ' ') + repeat("\\/", 16) + std::string(4, ' ') + std::string(kCreditText) + " ";
    set_color(0, 7);
    print_at(1, 3, title);
    print_newline();
}

void draw_status_box() {
    static const std::string top = box_line("╔", "═", 22, "╦") + box_line("", "═", 24, "╦") + box_line("", "═", 22, "╗");
    // The fixed zeros stand where show_status_value puts its last digit: column 46 for the dots
    // (42 + 4) and 70 for the score (66 + 4).
    static const std::string middle =
        cp437("║     Beurt :          ║     Puntjes :     0    ║     Score :      0   ║");
    static const std::string bottom = box_line("╚", "═", 22, "╩") + box_line("", "═", 24, "╩") + box_line("", "═", 22, "╝");
    set_color(kStatusColor, 0);
    print_at(21, 3, top);
    print_at(22, 3, middle);
    print_at(23, 3, bottom);
}

void draw_field_box() {
    static const std::string top = box_line("╔", "═", 67, "╗");
    static const std::string shade = box_line("║ ", "░", 65, " ║");
    static const std::string frame_top = box_line("║ ░░ ┌", "─", 57, "┐ ░░ ║");
    static const std::string inside = box_line("║ ░░ │", " ", 57, "│ ░░ ║");
    static const std::string frame_bottom = box_line("║ ░░ └", "─", 57, "┘ ░░ ║");
    static const std::string bottom = box_line("╚", "═", 67, "╝");
    set_color(11, 0);
    const auto line = [](int row, const std::string& text) {
        print_at(row, 5, text);
    };
    line(2, top);
    line(3, shade);
    line(4, frame_top);
    for (int row = 5; row <= 17; ++row) line(row, inside);
    line(18, frame_bottom);
    line(19, shade);
    line(20, bottom);
}

// The keys "1"-"9", "0", "-" beside the rows they flip, on both sides.
void draw_row_labels() {
    static constexpr std::string_view kLabels = "1234567890-";
    set_color(13, 0);
    for (const int column : {8, 70}) {
        for (int i = 0; i < static_cast<int>(kLabels.size()); ++i) {
            // Screen row 6 + i is field row 2 + i, so "-" (i = 10) stands beside row 12. The
            // labels overwrite the shade and must follow the box.
            print_at(6 + i, column, kLabels.substr(static_cast<std::size_t>(i), 1));
        }
    }
}

}  // namespace

// Cell (1, 1) lands on screen row 5, column 11, the first blank inside the frame.
void locate_cell(Position cell) { locate(cell.row + 4, cell.column + 10, 0); }

void print_code(int code) {
    const char ch = static_cast<char>(code);
    print_text(std::string_view(&ch, 1));
}

void draw_code_at(Position cell, int code, int color) {
    set_color(color, 0);
    locate_cell(cell);
    print_code(code);
}

void build_board() {
    // Seeding must come before place_deflectors draws its slants, or it would have no effect on
    // them.
    randomize(timer());
    for (std::int16_t column = 1; column <= kFieldColumns; ++column) {
        const std::int16_t slant = column % 2 == 1 ? kSlash : kBackslash;
        Playfield[column][1] = slant;
        Playfield[column][kFieldRows] = slant;
    }
    for (std::int16_t row = 2; row < kFieldRows; ++row) {
        // Slants alternate around the ring, so it sends movers back inside. Moving left onto (1,
        // 5), a slash, turns a mover down; the backslash at (1, 6) then turns it right, one row
        // lower.
        const std::int16_t slant = row % 2 == 0 ? kBackslash : kSlash;
        Playfield[1][row] = slant;
        Playfield[kFieldColumns][row] = slant;
    }
    for (int column = 2; column < kFieldColumns; ++column)
        for (int row = 2; row < kFieldRows; ++row) Playfield[column][row] = kDot;
    // Must follow the dots, which would overwrite the deflectors. The count below is a constant,
    // so a change to the number of table entries must change it too.
    place_deflectors();
    DotsLeft = kDotsOnNewBoard;
}

void draw_game_screen() {
    set_color(7, 0);
    clear_screen();
    draw_title_line();
    draw_status_box();
}

void draw_playfield() {
    draw_field_box();
    draw_row_labels();
    for (std::int16_t row = 1; row <= kFieldRows; ++row) {
        for (std::int16_t column = 1; column <= kFieldColumns; ++column) {
            std::int16_t& value = Playfield[column][row];
            // A turn may have ended with the snake on deflectors; the new turn
            // starts without a snake, so its marks go.
            value = static_cast<std::int16_t>(std::abs(value));
            draw_code_at({column, row}, value, value == kDot ? kDotColor : kDeflectorColor);
        }
    }
}

void show_status_value(int column, std::int32_t value) {
    set_color(kStatusColor, 0);
    locate(22, column, 0);
    print_using("#####", value);
}

// Covers field rows 7 to 9 on screen only; the cells beneath stay hidden until they are drawn
// again from Playfield.
void show_message(std::string_view text) {
    static constexpr std::string_view kBlankRow = "                     ";
    set_color(kMessageColor, 0);
    print_at(11, 29, kBlankRow);
    print_at(12, 29, text);
    print_at(13, 29, kBlankRow);
}

}  // namespace zwerpel
