// The star background and the twinkling stars.
#include <array>
#include <set>
#include <string>
#include <vector>

#include "highscores/stars.hpp"
#include "support/fixture.hpp"

namespace zwerpel::testing {
namespace {

using StarsTest = HeadlessTest;

TEST_F(StarsTest, StarBackgroundHasItsStarsInTheListedColumnsOverAClearedScreen) {
    const std::array<std::vector<int>, 6> star_columns = {{
        {4, 6, 10, 12, 14, 20, 22, 26, 28, 34, 36, 40, 42, 44, 48, 50, 54, 60, 64, 66, 68, 74, 76, 78},
        {2, 4, 8, 12, 18, 20, 22, 28, 32, 34, 36, 38, 40, 42, 44, 48, 52, 56, 58, 64, 70, 72, 76, 78},
        {4, 6, 8, 10, 12, 14, 16, 18, 20, 28, 30, 32, 34, 36, 44, 46, 50, 54, 62, 68, 72, 76, 78},
        {4, 6, 10, 14, 16, 18, 20, 22, 24, 30, 32, 38, 42, 44, 46, 48, 52, 56, 60, 62, 68, 70, 76},
        {2, 4, 6, 10, 14, 16, 20, 22, 26, 28, 30, 32, 34, 38, 42, 44, 50, 52, 54, 60, 66, 68, 72, 76, 78},
        {2, 4, 7, 10, 12, 14, 18, 20, 22, 24, 30, 34, 38, 40, 42, 52, 54, 56, 63, 65, 69, 73, 75},
    }};
    // Something on the screen beforehand, to see that it is cleared.
    set_color(4, 0);
    for (int r = 1; r <= 24; ++r) {
        locate(r, 1, 1);
        print_text(std::string(80, 'x'));
    }

    draw_star_background();

    for (int r = 1; r <= 6; ++r) {
        const std::set<int> stars(star_columns[r - 1].begin(), star_columns[r - 1].end());
        for (int c = 1; c <= kColumns; ++c) {
            const Cell expected{static_cast<std::uint8_t>(stars.count(c) ? '*' : ' '), 11, 0, false};
            EXPECT_EQ(Screen.at(r, c), expected) << "row " << r << ", column " << c;
        }
    }
    for (int r = 7; r <= kRows; ++r) EXPECT_EQ(headless::row_text(r), std::string(80, ' ')) << "row " << r;
    EXPECT_EQ(Screen.at(25, 80), (Cell{32, 11, 0, false}));
    EXPECT_EQ(Screen.fg, 11);
    EXPECT_FALSE(Screen.cursor_visible);
}

// Rows 7-23 of the twinkle area filled with '#', except the cells listed.
void fill_twinkle_area_except(const std::vector<std::pair<int, int>>& blanks) {
    set_color(2, 0);
    for (int r = 7; r <= 23; ++r) {
        locate(r, 1, 0);
        print_text(std::string(78, '#'));
    }
    for (const auto& [r, c] : blanks) {
        locate(r, c, 0);
        print_text(" ");
    }
}

TEST_F(StarsTest, TwinkleStarsFallOnlyOnBlanksOfTheAreaAndAreAllErasedAfterThePause) {
    draw_star_background();
    fill_twinkle_area_except({{7, 1}, {23, 78}, {15, 40}});
    set_color(14, 0);
    const ScreenModel before = Screen;
    // Picks are (row, column) pairs. The first lands on a '#' and is tried
    // again; values just below 1 reach row 23 and column 78 only when the
    // product is floored (rounding would give row 24, column 79, which are blank
    // but outside the area); the third pick repeats the first.
    script_rnd({0.5, 0.0, 0.0, 0.0, 0.99999, 0.99999, 0.0, 0.0});
    std::vector<ScreenModel> shown;
    headless::on_present([&](const ScreenModel& s) { shown.push_back(s); });

    twinkle_step();
    headless::on_present(nullptr);

    ASSERT_EQ(shown.size(), 1u) << "the only present is the pause";
    const ScreenModel& lit = shown[0];
    for (int r = 1; r <= kRows; ++r) {
        for (int c = 1; c <= kColumns; ++c) {
            const bool star = (r == 7 && c == 1) || (r == 23 && c == 78);
            if (star) {
                EXPECT_EQ(lit.at(r, c), (Cell{'*', 7, 0, false})) << r << "," << c;
                EXPECT_EQ(Screen.at(r, c).code, 32) << r << "," << c;
            } else {
                EXPECT_EQ(lit.at(r, c), before.at(r, c)) << r << "," << c;
                EXPECT_EQ(Screen.at(r, c), before.at(r, c)) << r << "," << c;
            }
        }
    }
    EXPECT_EQ(Screen.fg, 7) << "the step leaves light grey as the current colour";
}

}  // namespace
}  // namespace zwerpel::testing
