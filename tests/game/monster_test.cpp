// The monster: its run, its turns, its waits, and its contacts with the snake.
#include "support/game_support.hpp"

namespace zwerpel::testing {
namespace {

class MonsterTest : public GameTest {};

struct TurnCase {
    std::string_view slants;  // the last one stands at (30, 12)
    Direction leaving;
};

TEST_F(MonsterTest, OnANewBoardItReachesTheDeflectorAtColumn30OnItsStep26AndTurnsSilently) {
    const TurnCase cases[] = {{kAllSlash, kDown}, {kAllBackslash, kUp}};
    for (const auto& c : cases) {
        fresh_start();
        new_game(c.slants);
        draw_playfield();
        const std::int16_t slant = Playfield[30][12];
        for (int step = 1; step <= 26; ++step) {
            ASSERT_FALSE(monster_step());
            if (step < 26) {
                EXPECT_EQ(Monster.direction, kLeft) << step;
            }
        }
        EXPECT_EQ(Monster.cell, (Position{30, 12}));
        EXPECT_EQ(Monster.direction, c.leaving);
        EXPECT_EQ(Playfield[30][12], slant);  // no mark, no flip
        EXPECT_EQ(glyph_at(30, 12), "☺");
        EXPECT_EQ(screen_cell(30, 12).fg, 10);
        // The cells it passed are shown as they were: red dots.
        EXPECT_EQ(field_text(12, 31, 26), "∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙");
        EXPECT_EQ(screen_cell(31, 12).fg, 4);
        EXPECT_EQ(count_dots(), 582);
        EXPECT_TRUE(headless::tones().empty());
    }
}

TEST_F(MonsterTest, WithOneCellBetweenThemTheSnakeStepsInFirstAndTheMonsterMakesTheContact) {
    for (const std::int16_t gap : {kDot, kEmpty}) {
        fresh_start();
        new_game(kAllSlash);
        start_turn();
        eat_every_dot();
        set_cells(5, 9, ".");
        Playfield[11][5] = gap;
        DotsLeft = static_cast<std::int16_t>(count_dots());
        Snake.head = {10, 5};
        Monster.cell = {12, 5};
        draw_monster();

        EXPECT_TRUE(game_tick());
        EXPECT_EQ(Snake.head, (Position{11, 5}));
        EXPECT_EQ(Monster.cell, (Position{11, 5}));
        EXPECT_EQ(glyph_at(11, 5), "☺");  // over the snake's head
        EXPECT_EQ(glyph_at(12, 5), " ");  // the cell it left
        EXPECT_EQ(headless::tones().size(), 5u);
    }
}

TEST_F(MonsterTest, NeighboursMovingTowardsEachOtherMeetInTheSnakesStep) {
    new_game(kAllSlash);
    start_turn();
    Snake.head = {10, 5};
    Monster.cell = {11, 5};
    draw_monster();
    EXPECT_TRUE(game_tick());
    EXPECT_EQ(Monster.cell, (Position{11, 5}));  // it never moved
    EXPECT_EQ(glyph_at(11, 5), "@");
    EXPECT_EQ(glyph_at(12, 5), "∙");
    EXPECT_EQ(Playfield[11][5], kDot);
}

// The snake goes up over the deflector at (20, 2) and along the ring, while
// the monster, coming up column 20 behind it, wants the marked deflector.
TEST_F(MonsterTest, ADeflectorUnderTheSnakeBarsTheMonsterUntilTheTailHasLeft) {
    new_game(kAllSlash);
    start_turn();
    Snake.head = {19, 2};
    Monster.cell = {20, 4};
    Monster.direction = kUp;
    draw_monster();

    ASSERT_FALSE(game_tick());  // tick 1: head on (20, 2), monster to (20, 3)
    ASSERT_EQ(Monster.cell, (Position{20, 3}));
    for (int tick = 2; tick <= 5; ++tick) {
        ASSERT_FALSE(game_tick());
        EXPECT_EQ(Monster.cell, (Position{20, 3})) << tick;
        EXPECT_EQ(Monster.direction, kUp) << tick;
        EXPECT_EQ(glyph_at(20, 3), "☺") << tick;
        EXPECT_EQ(glyph_at(20, 2), "@") << tick;
    }
    ASSERT_FALSE(game_tick());  // tick 6: the tail leaves (20, 2) and the way is free
    EXPECT_EQ(Monster.cell, (Position{20, 2}));
    EXPECT_EQ(Monster.direction, kRight);
    EXPECT_EQ(glyph_at(20, 2), "☺");
    EXPECT_EQ(glyph_at(20, 3), "∙");  // the dot it stood on, still uneaten
}

TEST_F(MonsterTest, AMonsterStandingOnTheSnakeWaitsUnderTheAtWhileItsWayIsMarked) {
    new_game(kAllSlash);
    start_turn();
    Snake.head = {19, 2};
    Monster.cell = {20, 2};
    Monster.direction = kUp;
    Playfield[20][1] = -kBackslash;  // as if the snake lay there too
    draw_monster();
    ASSERT_FALSE(game_tick());
    EXPECT_EQ(Monster.cell, (Position{20, 2}));
    EXPECT_EQ(glyph_at(20, 2), "@");
}

TEST_F(MonsterTest, AFlippedRowHidesTheMonsterOnItsDeflectorUntilItsNextStep) {
    new_game(kAllSlash);
    draw_playfield();
    for (int step = 1; step <= 26; ++step) monster_step();
    ASSERT_EQ(glyph_at(30, 12), "☺");
    headless::press("-");
    handle_keys();
    EXPECT_EQ(Playfield[30][12], kBackslash);
    EXPECT_EQ(glyph_at(30, 12), "\\");
    EXPECT_EQ(Monster.cell, (Position{30, 12}));
    EXPECT_EQ(Monster.direction, kDown);  // it turned on the old slant
    monster_step();
    EXPECT_EQ(glyph_at(30, 12), "\\");
    EXPECT_EQ(glyph_at(30, 13), "☺");
}

}  // namespace
}  // namespace zwerpel::testing
