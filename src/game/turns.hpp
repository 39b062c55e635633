// One whole game: turns, boards, the score, the end of the game.
#pragma once

#include <array>
#include <cstdint>

namespace zwerpel {

// Scores of players 1 and 2 (index 0 is unused); a game counts in entry 1.
extern std::array<std::int32_t, 3> PlayerScores;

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

// Plays a game from the first board to the end; the score stays in entry 1
// of PlayerScores.
void play_game();

// Puts the snake and the monster on their start cells, redraws the field and,
// after a pause, shows them.
void start_turn();

// Decides how the turn that just ended goes on, giving the bonus for a
// cleared board and counting a lost turn.
TurnEnd end_turn();

// The bonus for a cleared board: tones, two messages, 1000 points.
void award_bonus();

// "Spel over", a key, and the high-score flow.
void game_over();

// Back to the start-up state of every value the game keeps.
void reset_game_state();

}  // namespace zwerpel
