// One whole game: turns, boards, the score, the end of the game.
#pragma once

#include <cstdint>
#include <functional>

namespace zwerpel {

// The current turn, 1-5, shown as "Beurt"; 6 once the fifth turn is lost.
extern std::int16_t Turn;

inline constexpr int kTurnsPerGame = 5;
inline constexpr std::int32_t kBoardBonus = 1000;

// What follows a turn, as end_turn decides it.
enum class TurnEnd {
    Quit,      // Esc: back to the menu at once
    NewBoard,  // the board was cleared and the bonus given
    NextTurn,  // a turn was lost and another one is left
    GameOver,  // the fifth turn was lost
};

// Plays a game from the first board to the end: Quit after an Esc, or
// GameOver once "Spel over" has been shown and a key pressed. The score stays
// in entry 1 of PlayerScores.
TurnEnd play_game();

// What a demo recorder taps: told when play_game begins (before anything of
// the game is drawn or a key is taken) and when it returns, with how the game
// ended. The tap belongs to the program's set-up, as the platform in use
// does, so it stays through reset_program_state.
struct GameTap {
    void (*begins)() = nullptr;
    void (*ends)(TurnEnd end) = nullptr;
};
void tap_game(GameTap tap);
GameTap game_tap();

// The start of a game, before its first board: scores 0, the game screen,
// no waiting keys, turn 1.
void begin_game();

// The moments of a game at which play_game tells an observer.
enum class GameMoment {
    BoardBuilt,   // a new board stands, before the turn on it starts
    TurnStarted,  // start_turn is done: the movers are shown, the first tick is next
    TickDue,      // the next tick is about to run
    TickDone,     // a tick has run
    TurnEnded,    // end_turn has decided what follows (passed along)
};
// Called at each moment with what the last end_turn decided (NewBoard before
// the first turn ends). Soak tests and benchmarks watch whole games through
// it. Cleared by reset_program_state.
using GameObserver = std::function<void(GameMoment, TurnEnd)>;
void observe_game(GameObserver observer);

// Puts the snake and the monster on their start cells, redraws the field and,
// after a pause, shows them.
void start_turn();

// Decides how the turn that just ended goes on, giving the bonus for a
// cleared board and counting a lost turn.
TurnEnd end_turn();

// The bonus for a cleared board: tones, two messages, 1000 points.
void award_bonus();

// "Spel over" and a key.
void game_over();

}  // namespace zwerpel
