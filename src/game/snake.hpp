// The snake: five "@" that run by themselves, turn on deflectors and eat dots;
// and the game tick that drives a turn.
#pragma once

#include <array>

#include "game/deflectors.hpp"
#include "game/playfield.hpp"

namespace zwerpel {

inline constexpr Position kSnakeStart{2, 2};

struct SnakeState {
    Position head = kSnakeStart;
    Direction direction = kRight;
    // body[1] .. body[4]: where the head was in the last four ticks, body[4]
    // the tail; (0, 0) while the snake is still growing. body[0] is unused.
    std::array<Position, 5> body{};
};

extern SnakeState Snake;

// The start state of every turn: head on (2, 2), moving right, no body yet.
void reset_snake();

// Shows the head on its start cell and eats that cell.
void snake_start();

// Moves the snake one cell. True when the turn has ended: a contact with the
// monster, or the last dot eaten.
bool snake_step();

// One step of play: snake, monster, the pause, the keys. True when the turn
// has ended.
bool game_tick();

// The contact sequence: five falling tones, then a pause of 3 seconds.
void lose_turn();

}  // namespace zwerpel
