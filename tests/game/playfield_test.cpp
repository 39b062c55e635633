// The game screen and the board: layout, colours, status numbers, marks.
#include <set>
#include <sstream>

#include "support/game_support.hpp"

namespace zwerpel::testing {
namespace {

// The whole game screen after draw_game_screen, build_board and
// draw_playfield, on a board whose 23 deflectors alternate "/", "\" in table
// order. Each row sits between bars so its trailing blanks show.
constexpr std::string_view kGameScreenText = R"GOLDEN(
|   ZWERPEL    \/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/     Een arcadespel in tekst      |
|    ╔═══════════════════════════════════════════════════════════════════╗       |
|    ║ ░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░ ║       |
|    ║ ░░ ┌─────────────────────────────────────────────────────────┐ ░░ ║       |
|    ║ ░░ │/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/│ ░░ ║       |
|    ║ ░1 │\∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙/∙∙∙∙∙∙∙∙∙∙∙∙\∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙\│ 1░ ║       |
|    ║ ░2 │/∙∙∙∙∙∙∙∙∙∙∙/∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙\∙∙∙∙∙∙∙∙∙∙∙/│ 2░ ║       |
|    ║ ░3 │\∙/∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙\∙∙∙∙∙∙∙∙∙∙∙∙∙∙/∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙\│ 3░ ║       |
|    ║ ░4 │/∙∙∙∙∙\∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙/∙∙∙/│ 4░ ║       |
|    ║ ░5 │\∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙\∙∙∙∙∙∙∙∙∙∙∙∙∙∙/∙∙∙∙∙∙∙∙∙∙∙∙∙\│ 5░ ║       |
|    ║ ░6 │/∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙\∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙/∙∙∙∙∙∙/│ 6░ ║       |
|    ║ ░7 │\∙∙∙∙∙∙∙∙∙\∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙/∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙\│ 7░ ║       |
|    ║ ░8 │/∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙\∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙/∙/│ 8░ ║       |
|    ║ ░9 │\∙∙∙\∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙/∙∙∙∙∙∙∙∙\│ 9░ ║       |
|    ║ ░0 │/∙∙∙∙∙∙∙∙∙∙∙∙∙\∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙/∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙/│ 0░ ║       |
|    ║ ░- │\∙∙∙∙∙∙∙\∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙/∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙\│ -░ ║       |
|    ║ ░░ │/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/\/│ ░░ ║       |
|    ║ ░░ └─────────────────────────────────────────────────────────┘ ░░ ║       |
|    ║ ░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░ ║       |
|    ╚═══════════════════════════════════════════════════════════════════╝       |
|  ╔══════════════════════╦════════════════════════╦══════════════════════╗      |
|  ║     Beurt :          ║     Puntjes :     0    ║     Score :      0   ║      |
|  ╚══════════════════════╩════════════════════════╩══════════════════════╝      |
|                                                                                |
|                                                                                |
)GOLDEN";

// The colours of the same cells: . light grey on black (the cleared screen),
// T black on light grey (title line), C light cyan (field box), M light
// magenta (row-key labels), R red (dots), Y yellow (ring and deflectors),
// S light red (status box). Nothing blinks.
constexpr std::string_view kGameScreenColours = R"GOLDEN(
|..TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT.....|
|....CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC.......|
|....CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC.......|
|....CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC.......|
|....CCCCCCYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYCCCCCC.......|
|....CCCMCCYRRRRRRRRRRRRRRRRRRYRRRRRRRRRRRRYRRRRRRRRRRRRRRRRRRRRRRRYCCMCCC.......|
|....CCCMCCYRRRRRRRRRRRYRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRYRRRRRRRRRRRYCCMCCC.......|
|....CCCMCCYRYRRRRRRRRRRRRRRRRRRRYRRRRRRRRRRRRRRYRRRRRRRRRRRRRRRRRRYCCMCCC.......|
|....CCCMCCYRRRRRYRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRYRRRYCCMCCC.......|
|....CCCMCCYRRRRRRRRRRRRRRRRRRRRRRRRRRYRRRRRRRRRRRRRRYRRRRRRRRRRRRRYCCMCCC.......|
|....CCCMCCYRRRRRRRRRRRRRRRRYRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRYRRRRRRYCCMCCC.......|
|....CCCMCCYRRRRRRRRRYRRRRRRRRRRRRRRRRRRRRRRRYRRRRRRRRRRRRRRRRRRRRRYCCMCCC.......|
|....CCCMCCYRRRRRRRRRRRRRRRRRRRRRRRYRRRRRRRRRRRRRRRRRRRRRRRRRRRRRYRYCCMCCC.......|
|....CCCMCCYRRRYRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRYRRRRRRRRYCCMCCC.......|
|....CCCMCCYRRRRRRRRRRRRRYRRRRRRRRRRRRRRRRRRRRRRRRYRRRRRRRRRRRRRRRRYCCMCCC.......|
|....CCCMCCYRRRRRRRYRRRRRRRRRRRRRRRRRRRRYRRRRRRRRRRRRRRRRRRRRRRRRRRYCCMCCC.......|
|....CCCCCCYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYCCCCCC.......|
|....CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC.......|
|....CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC.......|
|....CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC.......|
|..SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS......|
|..SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS......|
|..SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS......|
|................................................................................|
|................................................................................|
)GOLDEN";

// Gives one string per screen row, without its bars. Blank screen rows are kept, because their
// bars make the line non-empty; only the empty line after the opening of the raw string is
// dropped. Each bar is one byte, so cutting one byte at either end also works on rows with
// box-drawing characters of several bytes.
std::vector<std::string> golden_rows(std::string_view fixture) {
    std::vector<std::string> rows;
    std::istringstream in{std::string(fixture)};
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) rows.push_back(line.substr(1, line.size() - 2));  // strip the bars
    return rows;
}

// Turns a letter of the colour picture into a cell to compare with. Only foreground, background
// and blink carry meaning; the character is left at 0, so the result must not be compared with a
// whole screen cell. A character without a case of its own, such as the dot, stands for light grey
// on black.
Cell colour_of(char code) {
    switch (code) {
        case 'T': return {0, 0, 7, false};
        case 'C': return {0, 11, 0, false};
        case 'M': return {0, 13, 0, false};
        case 'R': return {0, 4, 0, false};
        case 'Y': return {0, 14, 0, false};
        case 'S': return {0, 12, 0, false};
        default: return {0, 7, 0, false};
    }
}

// "/" and "\" in turn, in table order.
constexpr std::string_view kAlternating = "/\\/\\/\\/\\/\\/\\/\\/\\/\\/\\/\\/";

class PlayfieldTest : public GameTest {};

TEST_F(PlayfieldTest, TheGameScreenIsLaidOutRowByRowInItsColours) {
    locate(1, 1, 1);  // the game hides the cursor with its first locate
    draw_game_screen();
    // The board has to be filled before draw_playfield, which shows what Playfield holds. The
    // slants are given here instead of drawn at random, so the screen can be compared with a fixed
    // picture.
    build_board_with(kAlternating);
    draw_playfield();

    const auto text = golden_rows(kGameScreenText);
    const auto colours = golden_rows(kGameScreenColours);
    // Checked with ASSERT because the loop below indexes both pictures by row.
    ASSERT_EQ(text.size(), 25u);
    ASSERT_EQ(colours.size(), 25u);
    for (int row = 1; row <= kRows; ++row) {
        EXPECT_EQ(headless::row_text(row), text[row - 1]) << "row " << row;
        for (int column = 1; column <= kColumns; ++column) {
            // The colour picture has one byte per cell, so a column number can index it. The text
            // picture cannot be read this way, as its box characters take several bytes, and is
            // compared a whole row at a time.
            const Cell want = colour_of(colours[row - 1][column - 1]);
            const Cell& got = Screen.at(row, column);
            // Stops at the first wrong cell, as one shifted row could otherwise report dozens. The
            // colours are cast to int so that they print as numbers and not as characters.
            ASSERT_TRUE(got.fg == want.fg && got.bg == want.bg && got.blink == want.blink)
                << "row " << row << " column " << column << ": " << int(got.fg) << " on " << int(got.bg);
        }
    }
    EXPECT_FALSE(Screen.cursor_visible);
}

// The numbers fit together: the field is 57 by 13, or 741 cells, its inside 55 by 11, or 605,
// which is 582 dots and 23 deflectors, and the 136 cells left over are the ring.
TEST_F(PlayfieldTest, ANewBoardHas582DotsAnd23DeflectorsInsideA136CellRing) {
    // Three clock times, since the board is seeded from the clock: the counts must not depend on
    // the slants that come out.
    for (const std::int64_t start : {std::int64_t{0}, tick_start_ns(1234), tick_start_ns(987654)}) {
        headless::reset(start);
        build_board();
        int dots = 0, inner_deflectors = 0, ring = 0;
        for (int column = 1; column <= kFieldColumns; ++column) {
            for (int row = 1; row <= kFieldRows; ++row) {
                const int value = Playfield[column][row];
                const bool on_ring = row == 1 || row == kFieldRows || column == 1 || column == kFieldColumns;
                if (on_ring) {
                    ++ring;
                    // The ring follows from the position alone: (1, 1) has the even sum 2 and is
                    // "/", (2, 1) has the odd sum 3 and is "\", so neighbours along it always
                    // differ.
                    EXPECT_EQ(value, (column + row) % 2 == 0 ? kSlash : kBackslash) << column << "," << row;
                } else if (is_deflector(value)) {
                    ++inner_deflectors;
                } else {
                    EXPECT_EQ(value, kDot) << column << "," << row;
                    ++dots;
                }
            }
        }
        EXPECT_EQ(dots, 582);
        // DotsLeft is kept apart from the board, so it is held against the dots counted cell by
        // cell.
        EXPECT_EQ(DotsLeft, 582);
        EXPECT_EQ(inner_deflectors, 23);
        EXPECT_EQ(ring, 136);
        EXPECT_EQ(Playfield[2][2], kDot);    // the snake's start
        EXPECT_EQ(Playfield[56][12], kDot);  // the monster's start
        // The field counts from 1. Column 0 and row 0 exist in the grid but belong to no cell, and
        // building a board must leave them at 0.
        for (int row = 0; row <= kFieldRows; ++row) EXPECT_EQ(Playfield[0][row], 0);
        for (int column = 0; column <= kFieldColumns; ++column) EXPECT_EQ(Playfield[column][0], 0);
    }
}

TEST_F(PlayfieldTest, EveryBoardIsSeededFromTheClock) {
    build_board();
    const std::string first = board_slants();
    build_board();  // the same clock tick: the same seed
    EXPECT_EQ(board_slants(), first);
    std::set<std::string> later;
    for (int i = 1; i <= 8; ++i) {
        // Eight boards, built at ticks 100, 200 and so on up to 800.
        headless::advance_to(tick_start_ns(100 * i));
        build_board();
        later.insert(board_slants());
    }
    // Two different slant patterns are enough. Asking for eight would be too strict, because
    // different seeds may still give the same slants.
    EXPECT_GT(later.size(), 1u);
}

struct StatusCase {
    int column;
    std::int32_t value;
    std::string_view shown;  // from `column` on, with the next cell of the box
};

TEST_F(PlayfieldTest, StatusValuesAreRightAlignedInFiveColumnsAndOverflowAsThePictureDoes) {
    // 99999 is the widest value that fits the five columns. With six digits a "%" goes in front
    // and the number runs on to the right, seven cells in all, which still leaves one blank before
    // the box's border.
    const StatusCase cases[] = {
        {kTurnColumn, 0, "    0 "},
        {kDotsColumn, 582, "  582 "},
        {kScoreColumn, 99999, "99999 "},
        {kScoreColumn, 123456, "%123456 ║"},
    };
    for (const auto& c : cases) {
        // Draws the box anew for each case, so that no digit of an earlier value can remain in the
        // cells compared.
        draw_game_screen();
        show_status_value(c.column, c.value);
        // Counts screen cells, not bytes: in code page 437 each character is one byte, so the last
        // case is 9 wide, although its border character alone takes three bytes in UTF-8.
        const int width = static_cast<int>(cp437(c.shown).size());
        EXPECT_EQ(headless::text_at(22, c.column, width), c.shown) << c.value;
        EXPECT_EQ(Screen.at(22, c.column).fg, 12);
        EXPECT_FALSE(Screen.cursor_visible);
    }
}

TEST_F(PlayfieldTest, DrawingTheFieldTakesOffEverySnakeMarkAndShowsTheSlants) {
    build_board_with(kAllSlash);
    Playfield[20][2] = -kSlash;
    Playfield[33][2] = -kSlash;
    // Marks on the ring too, at its left side, its top and its last corner, because the snake can
    // lie there as well as on inner deflectors. Each keeps the slant that belongs to its place.
    Playfield[1][2] = -kBackslash;
    Playfield[2][1] = -kBackslash;
    Playfield[57][13] = -kSlash;
    draw_playfield();
    for (int column = 1; column <= kFieldColumns; ++column)
        for (int row = 1; row <= kFieldRows; ++row) ASSERT_GE(Playfield[column][row], 0) << column << "," << row;
    EXPECT_EQ(field_text(2, 19, 3), "∙/∙");
    EXPECT_EQ(field_text(1, 1, 3), "/\\/");
    EXPECT_EQ(glyph_at(1, 2), "\\");
    EXPECT_EQ(glyph_at(57, 13), "/");
    EXPECT_EQ(screen_cell(20, 2).fg, 14);
}

TEST_F(PlayfieldTest, AMessageCoversThreeRowsOfTheFieldInBlinkingWhite) {
    draw_game_screen();
    build_board_with(kAllSlash);
    draw_playfield();
    // The rows directly above and below the message, saved before it is drawn to show that it
    // covers three rows and no more.
    const std::string row10 = headless::row_text(10), row14 = headless::row_text(14);
    // The text is padded to 21 characters, the full width of the message, which runs from column
    // 29 to 49.
    show_message("      Spel over      ");
    EXPECT_EQ(headless::text_at(11, 29, 21), "                     ");
    EXPECT_EQ(headless::text_at(12, 29, 21), "      Spel over      ");
    EXPECT_EQ(headless::text_at(13, 29, 21), "                     ");
    EXPECT_EQ(headless::row_text(10), row10);
    EXPECT_EQ(headless::row_text(14), row14);
    for (int row = 11; row <= 13; ++row) {
        for (int column = 29; column <= 49; ++column) {
            const Cell& cell = Screen.at(row, column);
            ASSERT_TRUE(cell.fg == 15 && cell.bg == 0 && cell.blink) << row << "," << column;
        }
        // Columns 28 and 50 are the first cells outside the message on either side.
        EXPECT_FALSE(Screen.at(row, 28).blink);
        EXPECT_FALSE(Screen.at(row, 50).blink);
    }
}

}  // namespace
}  // namespace zwerpel::testing
