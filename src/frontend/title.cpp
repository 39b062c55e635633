#include "frontend/title.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "console/closing.hpp"
#include "console/cp437.hpp"
#include "console/errors.hpp"
#include "console/screen.hpp"
#include "console/timing.hpp"
#include "highscores/stars.hpp"

namespace zwerpel {

namespace {

// The name in block letters, 7 rows by 50 columns of full blocks and blanks
// only: the sparkle recolours exactly the cells that show a block, so any other
// character here would never change colour. Vertical strokes are two blocks
// wide, which looks square on cells twice as tall as wide; letters stand two
// blank columns apart.
constexpr std::array<std::string_view, 7> kBanner = {
    "██████  ██   ██  █████  ████   ████   █████  ██   ",
    "    ██  ██   ██  ██     ██ ██  ██ ██  ██     ██   ",
    "   ██   ██   ██  ██     ██ ██  ██ ██  ██     ██   ",
    "  ██    ██ █ ██  ████   ████   ████   ████   ██   ",
    " ██     ██ █ ██  ██     ███    ██     ██     ██   ",
    "██      ███████  ██     ██ ██  ██     ██     ██   ",
    "██████   ██ ██   █████  ██ ██  ██     █████  █████",
};
constexpr int kBannerTop = 11;
constexpr int kBannerColumn = 15;

constexpr std::string_view kScrollText = " JOX Software ";
constexpr int kScrollLength = static_cast<int>(kScrollText.size());
constexpr int kScrollRow = 21;

constexpr int kFullBlock = 219;
constexpr std::string_view kFullBlockText = "\xDB";

void build_title_screen() {
    draw_star_background();
    set_color(15, 0);
    for (int i = 0; i < static_cast<int>(kBanner.size()); ++i) {
        print_at(kBannerTop + i, kBannerColumn, cp437(kBanner[i]));
    }
    set_color(15, 0);
    const std::string double_line(80, '\xCD');  // "═"
    print_at(20, 1, double_line);
    print_at(22, 1, double_line);
    print_at(24, 30, "Druk op de spatiebalk");
    set_color(7, 0);
    print_at(25, 34, "[Esc] = Einde");
    set_color(15, 0);
}

// Draws the copy of the scroll text that begins at `position`, splitting it at
// column 80 so that nothing is printed past the end of the row.
void draw_scroll_copy(int position) {
    const int fitting = std::min(81 - position, kScrollLength);
    print_at(kScrollRow, position, kScrollText.substr(0, static_cast<std::size_t>(fitting)));
    if (fitting < kScrollLength) {
        print_at(kScrollRow, 1, kScrollText.substr(static_cast<std::size_t>(fitting)));
    }
}

int next_scroll_position(int position) { return position == 80 ? 1 : position + 1; }

// The text begins with a blank, so the cell a copy leaves behind as it moves
// right already shows a blank and needs no erasing.
void scroll_step(int& first, int& second) {
    draw_scroll_copy(first);
    draw_scroll_copy(second);
    first = next_scroll_position(first);
    second = next_scroll_position(second);
}

int nearest(double value) { return static_cast<int>(round_half_even(value)); }

// Ten random cells of the banner's rows get a random colour if they show a
// block. Rounding to the nearest integer makes the edge rows and columns half as
// likely, and the column can come out as 81, off the screen: char_at refuses
// it and the try repaints nothing. Blue, dark grey and light blue would hardly
// show on black, so they become light grey.
void sparkle() {
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int row = nearest(7 * rnd() + 11);
        const int column = nearest(80 * rnd() + 1);
        int colour = nearest(14 * rnd() + 1);
        if (colour == 1 || colour == 8 || colour == 9) colour = 7;
        if (char_at(row, column) != kFullBlock) continue;
        locate(row, column);
        set_color(colour, 0);
        print_text(kFullBlockText);
        set_color(15, 0);
    }
}

}  // namespace

void title_screen() {
    build_title_screen();
    int first = 15;
    int second = 55;

    // Keys typed during start-up are dropped. The space is tested only at the
    // top of the loop, so a space read in a pass ends the title after that
    // pass's scroll step, pause and sparkle.
    discard_waiting_keys();
    KeyString key = inkey();
    while (key != " ") {
        key = inkey();
        while (!key.empty() && key != " " && !is_escape(key)) {
            sound(200, 1);
            key = inkey();
        }
        if (is_escape(key)) {
            set_color(7, 0);
            clear_screen();
            end_program();
        }
        scroll_step(first, second);
        delay(0.1);
        sparkle();
    }
    set_color(7, 0);
}

}  // namespace zwerpel
