// Temporary: stands in for the game until it lands.
#include "game/turns.hpp"

namespace zwerpel {
std::array<std::int32_t, 3> PlayerScores{};
void play_game() {}
void reset_game_state() { PlayerScores = {}; }
}  // namespace zwerpel
