// Whole games under the virtual clock: turns, boards, the bonus, the end.
#include <set>

#include "program/state.hpp"
#include "support/game_support.hpp"
#include "support/work_dir.hpp"

namespace zwerpel::testing {
namespace {

// With every deflector "\" and no key pressed, the monster meets the snake
// in tick 63 of every turn: the paths do not depend on the dots.
constexpr std::string_view kQuickContact = kAllBackslash;

// The message box's text row, as shown.
std::string message_shown() { return headless::text_at(12, 29, 21); }

class TurnsTest : public GameTest {
protected:
    // Records what the status box and the message box showed at every point
    // where the screen was presented.
    void watch() {
        headless::on_present([this](const ScreenModel&) {
            if (status_text(kTurnColumn) != "     ") turns_shown.insert(status_text(kTurnColumn));
            messages_shown.insert(message_shown());
            if (extra) extra();
        });
    }
    void TearDown() override { headless::on_present(nullptr); }

    int tones_of(int frequency) const {
        int n = 0;
        for (const Tone& tone : headless::tones()) n += tone.frequency == frequency;
        return n;
    }

    std::set<std::string> turns_shown;
    std::set<std::string> messages_shown;
    std::function<void()> extra;
    ScopedWorkDir dir;  // no high-score file here
};

TEST_F(TurnsTest, FiveContactsEndTheGameAndBeurtNeverShowsSix) {
    script_rnd(rnd_for_slants(kQuickContact));
    watch();
    EXPECT_THROW(play_game(), headless::OutOfKeys);  // waiting at the last message

    EXPECT_EQ(Turn, 6);
    EXPECT_EQ(turns_shown, (std::set<std::string>{"    1", "    2", "    3", "    4", "    5"}));
    EXPECT_EQ(status_text(kTurnColumn), "    5");
    EXPECT_TRUE(messages_shown.count("      Spel over      "));
    EXPECT_EQ(message_shown(), "  Druk op een toets  ");
    EXPECT_EQ(tones_of(100), 5);  // five falling sequences
    EXPECT_EQ(PlayerScores[1], kDotsOnNewBoard - DotsLeft);
    for (int row = 24; row <= 25; ++row) EXPECT_EQ(headless::row_text(row), std::string(80, ' '));
}

TEST_F(TurnsTest, GameOverShowsItsMessagesDropsEarlyKeysAndWaitsForOne) {
    const std::int64_t start = headless::now();
    headless::press("x", after_seconds(1));  // during the pauses: discarded
    headless::press("1", after_seconds(3));
    std::vector<std::pair<std::int64_t, std::string>> shown;
    extra = [&] {
        if (shown.empty() || shown.back().second != message_shown())
            shown.emplace_back(tick_at(headless::now()) - tick_at(start), message_shown());
    };
    watch();
    EXPECT_THROW(game_over(), headless::OutOfKeys);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[1], (std::pair<std::int64_t, std::string>{27, "      Spel over      "}));
    EXPECT_EQ(shown[2], (std::pair<std::int64_t, std::string>{27 + 36, "  Druk op een toets  "}));
    EXPECT_EQ(headless::keys_pending(), 0);
    EXPECT_EQ(FileErrorCode, 0);  // the high-score flow has not begun
}

TEST_F(TurnsTest, AnyKeyAtTheLastMessageEndsTheGameAsGameOver) {
    script_rnd(rnd_for_slants(kQuickContact));
    headless::press("\x1b", after_seconds(600));  // Esc too: it is just a key here
    EXPECT_EQ(play_game(), TurnEnd::GameOver);
    EXPECT_EQ(headless::keys_pending(), 0);
    EXPECT_EQ(message_shown(), "  Druk op een toets  ");
    EXPECT_EQ(FileErrorCode, 0);  // the high scores are the menu's next step
}

TEST_F(TurnsTest, EscDuringTheStartPauseEndsTheGameAfterTheFirstTick) {
    PlayerScores = {0, 77, 88};
    script_rnd(rnd_for_slants(kQuickContact));
    headless::press("\x1b", after_seconds(1));
    headless::press("5", after_seconds(1));  // typed after the Esc: stays waiting
    watch();
    EXPECT_EQ(play_game(), TurnEnd::Quit);

    EXPECT_TRUE(is_escape(LastKey));
    EXPECT_EQ(Snake.head, (Position{3, 2}));
    EXPECT_EQ(Monster.cell, (Position{55, 12}));
    EXPECT_EQ(PlayerScores[1], 2);
    EXPECT_EQ(PlayerScores[2], 0);
    EXPECT_EQ(Turn, 1);
    EXPECT_EQ(messages_shown.count("      Spel over      "), 0u);
    EXPECT_EQ(board_slants(), kQuickContact);  // "5" never reached the key loop
    EXPECT_EQ(inkey(), "5");
    EXPECT_EQ(FileErrorCode, 0);  // no high-score flow, whatever the score
}

TEST_F(TurnsTest, KeysWaitingWhenTheGameStartsAreDiscarded) {
    script_rnd(rnd_for_slants(kQuickContact));
    headless::press("\x1b");
    headless::press("\x1b", tick_start_ns(37));  // during the first tick's pause
    play_game();
    EXPECT_EQ(Snake.head, (Position{3, 2}));
    EXPECT_EQ(tick_at(headless::now()), 36 + 2);
}

TEST_F(TurnsTest, ABoardClearedInTurnThreeGivesTheBonusAndANewBoardAndTurnThreeAgain) {
    script_rnd(rnd_for_slants(kQuickContact));
    std::int32_t score_at_clear = -1;
    bool thinned = false, quit_pressed = false;
    std::string new_slants;
    extra = [&] {
        // During the contact pause of turn 2, leave two dots, where the snake
        // starts and where it steps first.
        if (!thinned && Turn == 2 && tones_of(100) == 2) {
            thinned = true;
            eat_every_dot();
            Playfield[2][2] = kDot;
            Playfield[3][2] = kDot;
            DotsLeft = 2;
        }
        if (score_at_clear < 0 && message_shown() == "    Gefeliciteerd!   ") score_at_clear = PlayerScores[1];
        // The new board's start pause: Esc ends the game after its first tick.
        if (!quit_pressed && score_at_clear >= 0 && Playfield[2][2] == kDot) {
            quit_pressed = true;
            new_slants = board_slants();
            headless::press("\x1b");
        }
    };
    watch();
    play_game();

    ASSERT_TRUE(thinned);
    ASSERT_TRUE(quit_pressed);
    EXPECT_EQ(Turn, 3);
    EXPECT_EQ(turns_shown, (std::set<std::string>{"    1", "    2", "    3"}));
    EXPECT_TRUE(messages_shown.count("  1000 punten bonus  "));
    EXPECT_NE(new_slants, kQuickContact);
    EXPECT_EQ(DotsLeft, 580);  // the new board, after its start cell and one tick
    EXPECT_EQ(PlayerScores[1], score_at_clear + 1000 + 2);
    EXPECT_EQ(Snake.head, (Position{3, 2}));
    EXPECT_EQ(Monster.cell, (Position{55, 12}));
    EXPECT_EQ(tones_of(800), 5);
}

TEST_F(TurnsTest, TheBonusPlaysItsTonesShowsTwoMessagesAndDropsKeysTypedMeanwhile) {
    PlayerScores[1] = 582;
    draw_game_screen();
    const std::int64_t start = headless::now();
    headless::press("1", after_seconds(0.5));
    headless::press("2", after_seconds(5));
    std::vector<std::pair<std::int64_t, std::string>> shown;
    extra = [&] {
        if (shown.empty() || shown.back().second != message_shown())
            shown.emplace_back(tick_at(headless::now()) - tick_at(start), message_shown());
    };
    watch();
    award_bonus();

    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1], (std::pair<std::int64_t, std::string>{27, "    Gefeliciteerd!   "}));
    EXPECT_EQ(shown[2], (std::pair<std::int64_t, std::string>{27 + 36, "  1000 punten bonus  "}));
    EXPECT_EQ(tick_at(headless::now()) - tick_at(start), 27 + 36 + 55);
    EXPECT_EQ(PlayerScores[1], 1582);
    EXPECT_EQ(status_text(kScoreColumn), " 1582");
    EXPECT_FALSE(key_waiting());
    const auto& tones = headless::tones();
    ASSERT_EQ(tones.size(), 10u);
    for (std::size_t i = 0; i < tones.size(); ++i) {
        EXPECT_EQ(tones[i].frequency, i % 2 == 0 ? 500 : 800);
        EXPECT_EQ(tones[i].units, 64);
        EXPECT_EQ(tones[i].start_ns, start + static_cast<std::int64_t>(i) * tones[0].duration_ns);
    }
}

}  // namespace
}  // namespace zwerpel::testing
