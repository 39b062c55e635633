// The snake: its start, its steps, eating, bouncing, and the marks it leaves.
#include "support/game_support.hpp"

namespace zwerpel::testing {
namespace {

class SnakeTest : public GameTest {
protected:
    // "@" shown anywhere in the field.
    static int snake_cells_shown() {
        int count = 0;
        for (int column = 1; column <= kFieldColumns; ++column)
            for (int row = 1; row <= kFieldRows; ++row) count += screen_cell(column, row).code == '@';
        return count;
    }

    static std::vector<Tone> tones_of(int frequency) {
        std::vector<Tone> out;
        for (const Tone& tone : headless::tones())
            if (tone.frequency == frequency) out.push_back(tone);
        return out;
    }
};

TEST_F(SnakeTest, ATurnStartsWithTheFieldAloneThenShowsTheSnakeWhichHasEatenItsStartCell) {
    new_game(kAllSlash);
    struct Pause {
        bool seen = false;
        std::string dots, score, start, monster;
    } pause;
    headless::on_present([&](const ScreenModel&) {
        if (pause.seen) return;
        pause = {true, status_text(kDotsColumn), status_text(kScoreColumn), glyph_at(2, 2), glyph_at(56, 12)};
    });
    const std::int64_t began = headless::now();
    start_turn();
    headless::on_present(nullptr);

    EXPECT_EQ(pause.dots, "    0");
    EXPECT_EQ(pause.score, "    0");
    EXPECT_EQ(pause.start, "∙");
    EXPECT_EQ(pause.monster, "∙");
    EXPECT_EQ(tick_at(headless::now()) - tick_at(began), 36);  // delay(2)

    EXPECT_EQ(status_text(kTurnColumn), "    1");
    EXPECT_EQ(status_text(kDotsColumn), "  581");
    EXPECT_EQ(status_text(kScoreColumn), "    1");
    EXPECT_EQ(DotsLeft, 581);
    EXPECT_EQ(PlayerScores[1], 1);
    EXPECT_EQ(Playfield[2][2], kEmpty);
    EXPECT_EQ(glyph_at(2, 2), "@");
    EXPECT_EQ(screen_cell(2, 2).fg, 15);
    EXPECT_EQ(glyph_at(56, 12), "☺");
    EXPECT_EQ(screen_cell(56, 12).fg, 10);
}

TEST_F(SnakeTest, AStartCellWithoutADotScoresNothing) {
    new_game(kAllSlash);
    Playfield[2][2] = kEmpty;
    DotsLeft = 581;
    start_turn();
    EXPECT_EQ(DotsLeft, 581);
    EXPECT_EQ(PlayerScores[1], 0);
}

TEST_F(SnakeTest, TheSnakeGrowsToFiveCellsAndTheTailBlanksItsStartOnTickFive) {
    new_game(kAllSlash);
    start_turn();
    ASSERT_EQ(snake_cells_shown(), 1);
    for (int tick = 1; tick <= 6; ++tick) {
        ASSERT_FALSE(game_tick());
        EXPECT_EQ(Snake.head, (Position{std::int16_t(2 + tick), 2})) << tick;
        EXPECT_EQ(snake_cells_shown(), std::min(tick + 1, 5)) << tick;
        EXPECT_EQ(glyph_at(2, 2), tick < 5 ? "@" : " ") << tick;
        EXPECT_EQ(status_text(kDotsColumn), "  " + std::to_string(581 - tick));
        EXPECT_EQ(PlayerScores[1], 1 + tick);
    }
    EXPECT_EQ(field_text(2, 2, 8), "  @@@@@∙");
    // One tick is delay(0.1): two changes of the clock tick.
    const std::int64_t before = tick_at(headless::now());
    game_tick();
    EXPECT_EQ(tick_at(headless::now()) - before, 2);
}

struct BounceCase {
    const char* name;
    std::string_view slants;         // the first one stands at (20, 2)
    std::vector<Position> path;      // head after ticks 18, 19, ...
    int clicks;                      // by the end of the path
};

TEST_F(SnakeTest, TheHeadBouncesOffTheFirstDeflectorAndTheRingWithAClickEach) {
    const BounceCase cases[] = {
        // Up column 20, left along the ring at row 1, back down column 19.
        {"slash", kAllSlash, {{20, 2}, {20, 1}, {19, 1}, {19, 2}, {19, 3}, {19, 4}}, 3},
        {"backslash", kAllBackslash, {{20, 2}, {20, 3}, {20, 4}, {20, 5}}, 1},
    };
    for (const auto& c : cases) {
        fresh_start();
        new_game(c.slants);
        start_turn();
        ASSERT_TRUE(run_ticks(17));
        EXPECT_EQ(Snake.head, (Position{19, 2}));
        EXPECT_TRUE(tones_of(200).empty());
        for (const Position& cell : c.path) {
            ASSERT_FALSE(game_tick());
            EXPECT_EQ(Snake.head, cell) << c.name;
        }
        const auto clicks = tones_of(200);
        ASSERT_EQ(static_cast<int>(clicks.size()), c.clicks) << c.name;
        for (const Tone& click : clicks) EXPECT_EQ(click.units, 6);  // a fifth of a tick
    }
}

TEST_F(SnakeTest, TheRingSendsAMoverBackOneColumnOver) {
    struct Case {
        std::int16_t up_column;
        std::int16_t down_column;
    };
    // An even column comes back one to the left, an odd one one to the right.
    const Case cases[] = {{10, 9}, {9, 10}, {40, 39}, {41, 42}};
    for (const auto& c : cases) {
        fresh_start();
        new_game(kAllSlash);
        draw_playfield();
        Snake.head = {c.up_column, 3};
        Snake.direction = kUp;
        ASSERT_TRUE(run_ticks(4));  // (c, 2), (c, 1), the ring's next cell, back into row 2
        EXPECT_EQ(Snake.head, (Position{c.down_column, 2})) << c.up_column;
        EXPECT_EQ(Snake.direction, kDown) << c.up_column;
    }
}

// Up column 2 the snake runs round the corner (2, 1), (1, 1), (1, 2) and back
// onto (2, 2), the cell its tail still holds. The tail then leaves that cell
// while the head has only just passed it, and blanks it: for four ticks the
// snake shows a gap there. Kept as the game always drew it.
TEST_F(SnakeTest, RoundTheCornerTheTailBlanksTheCellTheHeadHasJustLeft) {
    new_game(kAllSlash);
    draw_playfield();
    Snake.head = {2, 3};
    Snake.direction = kUp;
    const Position path[] = {{2, 2}, {2, 1}, {1, 1}, {1, 2}, {2, 2}, {3, 2}};
    for (const Position& cell : path) {
        ASSERT_FALSE(game_tick());
        EXPECT_EQ(Snake.head, cell);
    }
    EXPECT_EQ(Snake.direction, kRight);
    EXPECT_EQ(Snake.body[1], (Position{2, 2}));
    EXPECT_EQ(glyph_at(2, 2), " ");
    EXPECT_EQ(field_text(1, 1, 2) + glyph_at(1, 2), "@@@");
    ASSERT_TRUE(run_ticks(5));  // every cell of the corner has left the snake
    EXPECT_EQ(field_text(1, 1, 3), "/\\/");
    EXPECT_EQ(glyph_at(1, 2), "\\");
    EXPECT_EQ(glyph_at(2, 2), " ");
}

TEST_F(SnakeTest, AFlippedDeflectorUnderTheSnakeShowsItsNewSlantWhenTheTailLeaves) {
    new_game(kAllSlash);
    start_turn();
    ASSERT_TRUE(run_ticks(19));  // the head has left (20, 2) upwards
    ASSERT_EQ(Playfield[20][2], -kSlash);
    // Typed during tick 20, read by its key loop.
    headless::press("1", headless::now() + tick_start_ns(1));
    ASSERT_FALSE(game_tick());
    EXPECT_EQ(Playfield[20][2], -kBackslash);
    EXPECT_EQ(glyph_at(20, 2), "@");
    EXPECT_EQ(glyph_at(33, 2), "\\");  // the other deflector of the row, shown at once
    ASSERT_TRUE(run_ticks(2));          // ticks 21 and 22: (20, 2) is the tail
    EXPECT_EQ(glyph_at(20, 2), "@");
    ASSERT_TRUE(run_ticks(1));
    EXPECT_EQ(Playfield[20][2], kBackslash);
    EXPECT_EQ(glyph_at(20, 2), "\\");
    EXPECT_EQ(screen_cell(20, 2).fg, 14);
    // The ring cells the head bounced on are unmarked as they leave as well.
    ASSERT_TRUE(run_ticks(2));
    EXPECT_EQ(Playfield[20][1], kBackslash);
    EXPECT_EQ(Playfield[19][1], kSlash);
    EXPECT_EQ(field_text(1, 19, 2), "/\\");
}

TEST_F(SnakeTest, TheLastDotEndsTheTurnBeforeTheMonsterMoves) {
    new_game(kAllSlash);
    start_turn();
    eat_every_dot();
    Playfield[3][2] = kDot;
    DotsLeft = 1;
    Monster.cell = {4, 2};  // its step would reach the head
    Monster.direction = kLeft;
    const std::int64_t before = headless::now();

    EXPECT_TRUE(game_tick());
    EXPECT_EQ(DotsLeft, 0);
    EXPECT_EQ(status_text(kDotsColumn), "    0");
    EXPECT_EQ(PlayerScores[1], 2);
    EXPECT_EQ(Monster.cell, (Position{4, 2}));
    EXPECT_TRUE(tones_of(500).empty());
    EXPECT_EQ(headless::now(), before);  // no pause, no key loop
}

TEST_F(SnakeTest, AHeadThatRunsIntoTheMonsterOnADotLosesTheTurnAndLeavesTheDot) {
    new_game(kAllSlash);
    start_turn();
    Monster.cell = {3, 2};
    draw_monster();
    const std::int64_t before = headless::now();

    EXPECT_TRUE(game_tick());
    EXPECT_EQ(Playfield[3][2], kDot);
    EXPECT_EQ(DotsLeft, 581);
    EXPECT_EQ(PlayerScores[1], 1);
    EXPECT_EQ(glyph_at(3, 2), "@");
    EXPECT_EQ(Monster.cell, (Position{3, 2}));
    // The falling sequence, five tones of 5 ticks, heard during the pause of 3 s.
    const auto& tones = headless::tones();
    ASSERT_EQ(tones.size(), 5u);
    const int frequencies[] = {500, 400, 300, 200, 100};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(tones[i].frequency, frequencies[i]);
        EXPECT_EQ(tones[i].units, 160);
        EXPECT_EQ(tones[i].start_ns, before + i * tones[0].duration_ns);
    }
    EXPECT_EQ(tick_at(headless::now()) - tick_at(before), 55);
}

// Monster on the deflector at (20, 2); the head steps onto it from (19, 2).
struct MeetingCase {
    const char* name;
    Direction monster_moving;
    bool contact;
    Position monster_after;
    std::string_view shown_at_deflector;
};

TEST_F(SnakeTest, AHeadThatMeetsTheMonsterOnADeflectorBouncesAndTheMonsterDecides) {
    const MeetingCase cases[] = {
        // Its next cell is the snake's body: the monster's step is the contact.
        {"into the body", kLeft, true, {19, 2}, "@"},
        // A free cell: it walks off and the "@" stays on the deflector.
        {"walks off", kDown, false, {20, 3}, "@"},
    };
    for (const auto& c : cases) {
        fresh_start();
        new_game(kAllSlash);
        start_turn();
        Snake.head = {19, 2};
        Monster.cell = {20, 2};
        Monster.direction = c.monster_moving;
        draw_monster();

        EXPECT_EQ(game_tick(), c.contact) << c.name;
        EXPECT_EQ(Snake.direction, kUp) << c.name;
        EXPECT_EQ(Playfield[20][2], -kSlash) << c.name;
        EXPECT_EQ(Monster.cell, c.monster_after) << c.name;
        EXPECT_EQ(glyph_at(20, 2), c.shown_at_deflector) << c.name;
        EXPECT_EQ(glyph_at(c.monster_after.column, c.monster_after.row), "☺") << c.name;
        EXPECT_EQ(headless::tones().size(), c.contact ? 6u : 1u) << c.name;  // the click, and the contact tones
    }
}

}  // namespace
}  // namespace zwerpel::testing
