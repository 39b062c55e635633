// The deflectors: their slants, the turning rule, the row keys.
#include "support/game_support.hpp"

namespace zwerpel::testing {
namespace {

class DeflectorsTest : public GameTest {};

// Four directions times two slants make the eight cases. A "/" exchanges right with up and left
// with down; a "\" exchanges right with down and left with up. The rule needs no board, hence a
// plain TEST without the fixture.
TEST(Deflect, EveryTurnIsARightAngleBySlant) {
    struct Case {
        Direction moving;
        int slant;
        Direction leaving;
    };
    const Case cases[] = {
        {kRight, kSlash, kUp},      {kRight, kBackslash, kDown},
        {kLeft, kSlash, kDown},     {kLeft, kBackslash, kUp},
        {kDown, kSlash, kLeft},     {kDown, kBackslash, kRight},
        {kUp, kSlash, kRight},      {kUp, kBackslash, kLeft},
    };
    for (const auto& c : cases) {
        const Direction got = deflect(c.moving, c.slant);
        EXPECT_EQ(got, c.leaving) << c.moving.column << "," << c.moving.row << " onto " << char(c.slant);
    }
}

TEST_F(DeflectorsTest, EachDeflectorTakesItsOwnRandomNumberInTableOrder) {
    // Values just below and at one half decide the slant; the 24th is left over.
    std::vector<double> values;
    std::string expected;
    for (int i = 0; i < 23; ++i) {
        // The values repeat in threes: 0.4999999 gives "/", 0.5 gives "\" and 0.0 gives "/". A
        // deflector that skipped a number or took two would shift the rest of the pattern.
        const double r = (i % 3 == 0) ? 0.4999999 : (i % 3 == 1 ? 0.5 : 0.0);
        values.push_back(r);
        expected += r < 0.5 ? '/' : '\\';
    }
    values.push_back(0.125);
    script_rnd(values);
    build_board();
    EXPECT_EQ(board_slants(), expected);
    // Getting 0.125 here proves that build_board drew exactly 23 numbers.
    EXPECT_EQ(rnd(), 0.125);
}

// So the field holds no 2-by-2 square of deflectors, the only shape that could
// bring the snake's head back onto its own marks.
TEST_F(DeflectorsTest, NoInteriorDeflectorStandsNextToAnother) {
    build_board_with(kAllSlash);
    for (int column = 2; column <= 56; ++column)
        for (int row = 2; row <= 12; ++row)
            if (is_deflector(Playfield[column][row]))
                for (const Direction d : {kRight, kLeft, kUp, kDown}) {
                    const Position next = Position{std::int16_t(column), std::int16_t(row)} + d;
                    // Neighbours on the ring do not count, since an inner deflector may touch it:
                    // the one at (20, 2) stands right under the ring cell (20, 1).
                    const bool inner = next.column > 1 && next.column < 57 && next.row > 1 && next.row < 13;
                    EXPECT_FALSE(inner && is_deflector(field_at(next))) << column << "," << row;
                }
}

// The ring beside the row is never flipped.
TEST_F(DeflectorsTest, EachRowKeyFlipsItsOwnRowOnTheBoardAndOnTheScreen) {
    const std::pair<char, int> keys[] = {{'1', 2}, {'2', 3},  {'3', 4},  {'4', 5},  {'5', 6}, {'6', 7},
                                         {'7', 8}, {'8', 9},  {'9', 10}, {'0', 11}, {'-', 12}};
    for (const auto& [key, row] : keys) {
        // A new board for each key, so that no flip carries over. The alternating slants give row
        // 2 a "/" at column 20 and a "\" at column 33, so its key is tried in both directions.
        new_game("/\\/\\/\\/\\/\\/\\/\\/\\/\\/\\/\\/");
        draw_playfield();
        PlayfieldGrid before = Playfield;
        headless::press(std::string(1, key));
        handle_keys();
        for (int column = 1; column <= kFieldColumns; ++column) {
            for (int r = 1; r <= kFieldRows; ++r) {
                const int was = before[column][r];
                const int now = Playfield[column][r];
                const bool ring = column == 1 || column == kFieldColumns;
                // Testing the two end columns is enough for the ring, because the keys reach only
                // rows 2 to 12. Dots in the flipped row go to the other branch and must stay as
                // they were.
                if (r == row && !ring && is_deflector(was)) {
                    EXPECT_EQ(now, was == kSlash ? kBackslash : kSlash) << key << " at " << column;
                    // The value on the board is the character code of the slant, so it can be
                    // compared directly with what the screen shows.
                    EXPECT_EQ(glyph_at(column, r), std::string(1, char(now)));
                    EXPECT_EQ(screen_cell(column, r).fg, 14);
                } else {
                    EXPECT_EQ(now, was) << "key " << key << " changed " << column << "," << r;
                }
            }
        }
        EXPECT_TRUE(LastKey.empty());
    }
}

TEST_F(DeflectorsTest, RowFourHoldsThreeDeflectorsAndEachFlipsFromItsOwnSlant) {
    new_game(kAllSlash);
    // set_cells and field_text take the row first, while Playfield is indexed by column first:
    // this is the cell Playfield[3][4].
    set_cells(4, 3, "\\");  // slot 1 "\", slots 2 and 3 "/"
    draw_playfield();
    flip_row(4);
    EXPECT_EQ(field_text(4, 3, 1) + field_text(4, 23, 1) + field_text(4, 38, 1), "/\\\\");
    EXPECT_EQ(Playfield[3][4], kSlash);
    EXPECT_EQ(Playfield[23][4], kBackslash);
    EXPECT_EQ(Playfield[38][4], kBackslash);
}

TEST_F(DeflectorsTest, ADeflectorUnderTheSnakeFlipsSilentlyAndKeepsItsMark) {
    new_game(kAllSlash);
    draw_playfield();
    Playfield[20][2] = -kSlash;
    // A negative value is a slant with the snake on it. One mark of each slant shows that the flip
    // exchanges the slants both ways and keeps the sign.
    Playfield[33][2] = -kBackslash;
    // Writing to Playfield draws nothing, so the snake's "@" is put on the screen by hand.
    draw_code_at({20, 2}, '@', 15);
    draw_code_at({33, 2}, '@', 15);
    const auto tones = headless::tones().size();
    const auto now = headless::now();
    flip_row(2);
    EXPECT_EQ(Playfield[20][2], -kBackslash);
    EXPECT_EQ(Playfield[33][2], -kSlash);
    EXPECT_EQ(glyph_at(20, 2), "@");
    EXPECT_EQ(glyph_at(33, 2), "@");
    EXPECT_EQ(screen_cell(20, 2).fg, 15);
    EXPECT_EQ(headless::tones().size(), tones);
    EXPECT_EQ(headless::now(), now);
}

TEST_F(DeflectorsTest, TheKeyLoopTakesEveryWaitingKeyInOrderAndDropsTheOthers) {
    new_game(kAllSlash);
    draw_playfield();
    // "1" twice flips row 2 back; "3" flips row 4; the rest is dropped.
    headless::press("1");
    headless::press("a");
    headless::press(extended_key(scan::F1));
    headless::press(extended_key(scan::Left));
    headless::press("/");
    headless::press("\r");
    headless::press("1");
    headless::press("3");
    handle_keys();
    // The first four slants belong to rows 2 and 3, the next three to row 4. Row 2 was flipped
    // twice and row 3 not at all, so only the three of row 4 are turned.
    EXPECT_EQ(board_slants(), "////\\\\\\////////////////");
    EXPECT_EQ(field_text(2, 20, 1), "/");
    EXPECT_EQ(field_text(4, 3, 1), "\\");
    EXPECT_TRUE(LastKey.empty());
    EXPECT_FALSE(key_waiting());
}

TEST_F(DeflectorsTest, EscEndsTheKeyLoopAndTheKeysAfterItKeepWaiting) {
    new_game(kAllSlash);
    draw_playfield();
    headless::press("1");
    headless::press("\x1b");
    headless::press("2");
    handle_keys();
    // Esc stays in LastKey, which is otherwise empty after the loop, so the caller can tell that
    // the loop was broken off.
    EXPECT_TRUE(is_escape(LastKey));
    EXPECT_EQ(Playfield[20][2], kBackslash);  // before the Esc
    EXPECT_EQ(Playfield[13][3], kSlash);      // after it: not yet
    EXPECT_EQ(inkey(), "2");
}

}  // namespace
}  // namespace zwerpel::testing
