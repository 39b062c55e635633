// Thousands of whole games of play_game with random boards and random row
// keys at random moments, checking after every tick that the board, the
// counters, the movers and the screen still agree.
//
// The checks are incremental: between two ticks only the snake's cells, the
// monster's cells and the 23 deflectors may change, so those are checked one
// by one and a block compare against a copy proves that nothing else moved.
//
// The checks run after each of some three million ticks; unoptimised (as in
// the sanitizer build) they would cost more than the game itself, so this
// file is compiled optimised in every build (tests/CMakeLists.txt).

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "support/game_support.hpp"

namespace zwerpel::testing {
namespace {

constexpr int kShards = 8;
constexpr int kGamesPerShard = 250;  // 2,000 games in all
// A turn this long is taken for an orbit in which the two never meet; the
// game is then broken off with Esc and counted apart.
constexpr int kTurnTickLimit = 50'000;

struct Figures {
    long games = 0, ticks = 0, turns = 0, boards_cleared = 0, keys = 0, broken_off = 0;
};

class Soak {
public:
    explicit Soak(std::uint64_t seed) : random_(seed) {
        for (int row = kFirstKeyRow; row <= kLastKeyRow; ++row)
            for (int slot = 1; slot <= kSlotsPerRow; ++slot)
                if (const std::int16_t column = DeflectorTable[row][slot]; column != 0)
                    deflectors_.push_back({column, static_cast<std::int16_t>(row)});
    }

    // One game of the program's own play_game, checked through its observer
    // between the ticks, from the first board to the key after "Spel over".
    void play_one_game() {
        fresh_start(static_cast<std::int64_t>(random_() % 86'000'000'000'000ull));
        randomize(timer());  // as the program seeds itself at start-up
        eaten_ = 0;
        cleared_ = 0;
        observe_game([this](GameMoment moment, TurnEnd next) {
            on_moment(moment, next);
            if (failed_) throw CheckFailed{};
        });
        TurnEnd end = TurnEnd::Quit;
        try {
            end = play_game();
        } catch (const CheckFailed&) {
            return;
        }
        observe_game(nullptr);
        if (end == TurnEnd::Quit)
            ++figures.broken_off;
        else
            ++figures.games;
    }

    Figures figures;
    bool failed() const { return failed_; }

private:
    // Thrown out of play_game once a check has failed.
    struct CheckFailed {};

    void on_moment(GameMoment moment, TurnEnd next) {
        switch (moment) {
            case GameMoment::BoardBuilt:
                if (random_() % 3 == 0) thin_out();
                dots_before_turn_ = count_dots();
                break;
            case GameMoment::TurnStarted:
                // The start cell's dot is eaten as the snake appears.
                eaten_ += dots_before_turn_ - count_dots();
                check_whole_field();
                ++figures.turns;
                tick_in_turn_ = 0;
                break;
            case GameMoment::TickDue:
                press_random_keys();
                if (++tick_in_turn_ == kTurnTickLimit) headless::press("\x1b");
                remember_movers();
                keys_before_tick_ = headless::keys_pending();
                break;
            case GameMoment::TickDone:
                ++figures.ticks;
                check_after_tick(headless::keys_pending() != keys_before_tick_);
                break;
            case GameMoment::TurnEnded:
                if (next == TurnEnd::NewBoard) {
                    ++cleared_;
                    ++figures.boards_cleared;
                }
                check_status_box();
                dots_before_turn_ = count_dots();
                if (next == TurnEnd::GameOver) check_game_over();
                break;
        }
    }

    void press_random_keys() {
        static constexpr std::string_view kRowKeys = "1234567890-";
        const auto roll = random_() % 64;
        if (roll < 10) {
            // Sometime during this tick: before, during or after its pause.
            const auto at = headless::now() + static_cast<std::int64_t>(random_() % 120'000'000);
            headless::press(std::string(1, kRowKeys[random_() % kRowKeys.size()]), at);
            ++figures.keys;
        } else if (roll == 10) {
            headless::press(random_() % 2 ? "q" : extended_key(scan::F1));  // dropped by the key loop
        }
    }

    // A board with a few dots left, so that cleared boards and bonuses come often.
    void thin_out() {
        const int keep = 1 + static_cast<int>(random_() % 40);
        int kept = 0;
        for (int column = 2; column < kFieldColumns; ++column) {
            for (int row = 2; row < kFieldRows; ++row) {
                if (Playfield[column][row] != kDot) continue;
                if (kept < keep && random_() % 16 == 0)
                    ++kept;
                else
                    Playfield[column][row] = kEmpty;
            }
        }
        if (kept == 0) {  // at least the cell the snake steps onto first
            Playfield[3][2] = kDot;
            kept = 1;
        }
        DotsLeft = static_cast<std::int16_t>(kept);
    }

    void remember_movers() {
        before_.clear();
        before_.push_back(Snake.head);
        for (int i = 1; i <= 4; ++i)
            if (Snake.body[i].column > 0) before_.push_back(Snake.body[i]);
        before_.push_back(Monster.cell);
    }

    // Plain reads for the hot checks: a cell as one number, the board and the
    // screen through flat pointers.
    static std::uint32_t packed(Position cell) {
        std::uint32_t value;
        std::memcpy(&value, &cell, sizeof value);
        return value;
    }
    static std::int16_t board(Position cell) {
        return reinterpret_cast<const std::int16_t*>(&Playfield)[cell.column * (kFieldRows + 1) + cell.row];
    }
    static const Cell& shown(Position cell) {
        return reinterpret_cast<const Cell*>(&Screen.cells)[(cell.row + 3) * kColumns + cell.column + 9];
    }

    // Where the movers stand now.
    void note_movers() {
        snake_[0] = packed(Snake.head);
        for (int i = 1; i <= 4; ++i) snake_[i] = packed(Snake.body[i]);
        monster_ = packed(Monster.cell);
    }
    bool is_snake_cell(Position cell) const {
        const std::uint32_t key = packed(cell);
        return key == snake_[0] || key == snake_[1] || key == snake_[2] || key == snake_[3] || key == snake_[4];
    }
    bool is_mover_cell(Position cell) const { return packed(cell) == monster_ || is_snake_cell(cell); }

    static bool in_field(Position cell) {
        return cell.column >= 1 && cell.column <= kFieldColumns && cell.row >= 1 && cell.row <= kFieldRows;
    }

    // The checks run millions of times: they test plainly and build a message
    // only for a failure.
    bool fail(const std::string& what, Position cell = {}) {
        ADD_FAILURE() << what << " at " << cell.column << "," << cell.row << " (turn " << Turn << ")";
        failed_ = true;
        return false;
    }

    // The screen shows the board's value at `cell`, in its colour.
    bool shows_board(Position cell) {
        const int value = std::abs(board(cell));
        const Cell& screen = shown(cell);
        if (screen.code != value)
            return fail("screen shows " + std::to_string(screen.code) + " for " + std::to_string(value), cell);
        if (value == kDot && screen.fg != kDotColor) return fail("a dot not in red", cell);
        if (is_deflector(value) && screen.fg != kDeflectorColor) return fail("a deflector not in yellow", cell);
        return true;
    }

    // One cell that may have changed in this tick: checked, then copied.
    void check_cell(Position cell, int& dots_eaten) {
        std::int16_t& copy = field_copy_[cell.column][cell.row];
        const std::int16_t now = board(cell);
        if (copy == kDot && now != kDot) ++dots_eaten;
        if (copy != kDot && now == kDot) fail("a dot appeared", cell);
        copy = now;
        if (now < 0) {
            if (now != -kSlash && now != -kBackslash) fail("a mark on a cell that is no deflector", cell);
            if (!is_snake_cell(cell)) fail("a mark outside the snake", cell);
        }
        if (!is_mover_cell(cell)) shows_board(cell);
        screen_copy_[cell.row][cell.column] = shown(cell);
    }

    void check_after_tick(bool keys_taken) {
        if (!in_field(Snake.head)) fail("the head left the field", Snake.head);
        if (!in_field(Monster.cell)) fail("the monster left the field", Monster.cell);
        for (int i = 1; i <= 4; ++i)
            if (!(Snake.body[i] == Position{} || in_field(Snake.body[i]))) fail("a body cell left the field", Snake.body[i]);
        if (failed_) return;

        note_movers();
        int dots_eaten = 0;
        for (const Position& cell : before_) check_cell(cell, dots_eaten);
        check_cell(Snake.head, dots_eaten);
        check_cell(Monster.cell, dots_eaten);
        // Only the key loop flips deflectors, and only when it took a key.
        if (keys_taken)
            for (const Position& cell : deflectors_) check_cell(cell, dots_eaten);
        if (failed_) return;

        // Nothing else on the board or in the field's screen cells changed.
        if (std::memcmp(&field_copy_, &Playfield, sizeof Playfield) != 0) fail("an unexpected board cell changed");
        for (int row = 1; row <= kFieldRows; ++row)
            if (std::memcmp(&screen_copy_[row][1], &shown({1, std::int16_t(row)}), kFieldColumns * sizeof(Cell)) != 0)
                fail("an unexpected screen cell changed in field row " + std::to_string(row));

        dots_ -= dots_eaten;
        eaten_ += dots_eaten;
        if (DotsLeft != dots_) fail("DotsLeft " + std::to_string(DotsLeft) + " for " + std::to_string(dots_) + " dots");
        if (PlayerScores[1] != eaten_ + kBoardBonus * cleared_) fail("score " + std::to_string(PlayerScores[1]));
    }

    // After a turn start: every cell checked, and the copies taken afresh.
    void check_whole_field() {
        dots_ = count_dots();
        if (DotsLeft != dots_) fail("DotsLeft at the turn start");
        if (PlayerScores[1] != eaten_ + kBoardBonus * cleared_) fail("score at the turn start");
        note_movers();
        for (std::int16_t column = 1; column <= kFieldColumns; ++column) {
            for (std::int16_t row = 1; row <= kFieldRows; ++row) {
                const Position cell{column, row};
                if (board(cell) < 0) fail("a mark at the turn start", cell);
                if (!is_mover_cell(cell)) shows_board(cell);
                screen_copy_[row][column] = shown(cell);
            }
        }
        field_copy_ = Playfield;
    }

    void check_status_box() {
        if (status_text(kDotsColumn) != format_using("#####", DotsLeft)) fail("dots shown: " + status_text(kDotsColumn));
        if (status_text(kScoreColumn) != format_using("#####", PlayerScores[1]))
            fail("score shown: " + status_text(kScoreColumn));
        if (status_text(kTurnColumn) == "    6") fail("Beurt shows 6");
    }

    // The fifth turn is lost: Turn counts 6, the message rows are still blank,
    // and "Druk op een toets" gets its key once its pauses are over.
    void check_game_over() {
        if (Turn != 6) fail("game over in turn " + std::to_string(Turn));
        for (int row = 24; row <= 25; ++row)
            for (std::int16_t column = 1; column <= kColumns; ++column)
                if (!(Screen.at(row, column) == Cell{})) fail("row " + std::to_string(row) + " not blank", {column, 0});
        headless::press(" ", after_seconds(10));
    }

    std::mt19937_64 random_;
    std::vector<Position> deflectors_;
    std::vector<Position> before_;
    PlayfieldGrid field_copy_{};
    std::array<std::array<Cell, kFieldColumns + 1>, kFieldRows + 1> screen_copy_{};
    std::array<std::uint32_t, 5> snake_{};
    std::uint32_t monster_ = 0;
    bool failed_ = false;
    int tick_in_turn_ = 0;
    int keys_before_tick_ = 0;
    int dots_before_turn_ = 0;
    int dots_ = 0;
    std::int32_t eaten_ = 0;
    std::int32_t cleared_ = 0;
};

class SoakTest : public ::testing::TestWithParam<int> {};

TEST_P(SoakTest, WholeGamesWithRandomKeysKeepBoardCountersMoversAndScreenInAgreement) {
    const std::uint64_t seed = 0x5EED0000u + static_cast<std::uint64_t>(GetParam());
    SCOPED_TRACE("soak seed " + std::to_string(seed));
    Soak soak(seed);
    const auto began = std::chrono::steady_clock::now();
    for (int game = 0; game < kGamesPerShard; ++game) {
        soak.play_one_game();
        if (soak.failed() || HasFatalFailure()) {
            ADD_FAILURE() << "in game " << game << " of shard " << GetParam();
            return;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const Figures& f = soak.figures;
    std::printf("soak shard %d: %ld games, %ld turns, %ld boards cleared, %ld row keys, %ld ticks in %.2f s: "
                "%.0f ticks/s; %ld games broken off\n",
                GetParam(), f.games, f.turns, f.boards_cleared, f.keys, f.ticks, seconds, f.ticks / seconds,
                f.broken_off);
    EXPECT_EQ(f.games + f.broken_off, kGamesPerShard);
}

INSTANTIATE_TEST_SUITE_P(Shards, SoakTest, ::testing::Range(0, kShards));

}  // namespace
}  // namespace zwerpel::testing
