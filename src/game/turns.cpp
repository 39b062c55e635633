/*
 * Drives a whole game as nested loops: boards, turns on a board, ticks within a turn. The verdict
 * of end_turn steers the next pass of the loop in play_game. Turn, DotsLeft, PlayerScores and
 * LastKey carry the state between the steps, so begin_game has to run before the first turn
 * starts.
 */
#include "game/turns.hpp"

#include "console/screen.hpp"
#include "console/timing.hpp"
#include "game/deflectors.hpp"
#include "game/monster.hpp"
#include "game/playfield.hpp"
#include "game/snake.hpp"
#include "program/state.hpp"

namespace zwerpel {

std::int16_t Turn = 0;

namespace {

GameObserver Observer;
GameTap Tap;

void tell(GameMoment moment, TurnEnd next) {
    if (Observer) Observer(moment, next);
}

const ResetHook TurnReset([] {
    Turn = 0;
    Observer = nullptr;
});

}  // namespace

void observe_game(GameObserver observer) { Observer = std::move(observer); }

void tap_game(GameTap tap) { Tap = tap; }
GameTap game_tap() { return Tap; }

namespace {

// Hands `end` back unchanged, so play_game can report and return in one expression.
TurnEnd tell_tap(TurnEnd end) {
    if (Tap.ends != nullptr) Tap.ends(end);
    return end;
}

}  // namespace

void begin_game() {
    PlayerScores[1] = 0;
    PlayerScores[2] = 0;
    // The key that broke off an earlier game must not end this one.
    LastKey.clear();
    draw_game_screen();
    discard_waiting_keys();
    Turn = 1;
}

TurnEnd play_game() {
    if (Tap.begins != nullptr) Tap.begins();
    begin_game();
    // Starting with NewBoard makes the first pass build a board; after NextTurn the old one stays,
    // with its eaten dots still gone.
    TurnEnd next = TurnEnd::NewBoard;
    for (;;) {
        if (next == TurnEnd::NewBoard) {
            build_board();
            tell(GameMoment::BoardBuilt, next);
        }
        start_turn();
        tell(GameMoment::TurnStarted, next);
        for (bool over = false; !over;) {
            tell(GameMoment::TickDue, next);
            over = game_tick();
            tell(GameMoment::TickDone, next);
        }
        next = end_turn();
        tell(GameMoment::TurnEnded, next);
        if (next == TurnEnd::Quit) return tell_tap(next);
        if (next == TurnEnd::GameOver) {
            game_over();
            return tell_tap(next);
        }
    }
}

void start_turn() {
    reset_snake();
    reset_monster();
    draw_playfield();
    show_status_value(kTurnColumn, Turn);
    // Keys typed during this pause stay waiting for the first tick.
    delay(2);
    // Eating the start cell can change DotsLeft and the score, so both are shown only afterwards.
    snake_start();
    show_status_value(kDotsColumn, DotsLeft);
    show_status_value(kScoreColumn, PlayerScores[1]);
    draw_monster();
}

TurnEnd end_turn() {
    // game_tick gives the same true for Esc, a contact and a cleared board; these tests tell them
    // apart.
    if (is_escape(LastKey)) return TurnEnd::Quit;
    if (DotsLeft <= 0) {
        award_bonus();
        return TurnEnd::NewBoard;
    }
    // Losing turn 4 gives 5, so NextTurn; losing turn 5 gives 6, so GameOver. A cleared board
    // returns earlier and costs no turn.
    ++Turn;
    return Turn <= kTurnsPerGame ? TurnEnd::NextTurn : TurnEnd::GameOver;
}

void award_bonus() {
    for (int i = 0; i < 5; ++i) {
        sound(500, 2);
        sound(800, 2);
    }
    delay(1.5);
    show_message("    Gefeliciteerd!   ");
    delay(2);
    discard_waiting_keys();
    show_message("  1000 punten bonus  ");
    PlayerScores[1] += kBoardBonus;
    show_status_value(kScoreColumn, PlayerScores[1]);
    delay(3);
    // Keys pressed during the bonus must not steer the next turn.
    discard_waiting_keys();
}

void game_over() {
    delay(1.5);
    show_message("      Spel over      ");
    delay(2);
    // A key pressed before the prompt shows must not answer it.
    discard_waiting_keys();
    show_message("  Druk op een toets  ");
    // Any key goes on, Esc too; the key itself is dropped.
    wait_for_key();
    inkey();
}

}  // namespace zwerpel
