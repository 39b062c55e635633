// One whole game: turns, boards, the score, the end of the game.
#pragma once

#include <array>
#include <cstdint>

namespace zwerpel {

// Scores of players 1 and 2 (index 0 is unused); a game counts in entry 1.
extern std::array<std::int32_t, 3> PlayerScores;

void play_game();

// Back to the start-up state of every value the game keeps.
void reset_game_state();

}  // namespace zwerpel
