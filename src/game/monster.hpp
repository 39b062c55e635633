// The monster: runs and turns like the snake, eats nothing, and costs the
// turn when it meets the snake.
#pragma once

#include "game/deflectors.hpp"
#include "game/playfield.hpp"

namespace zwerpel {

inline constexpr Position kMonsterStart{56, 12};
inline constexpr int kMonsterCode = 1;  // ☺

struct MonsterState {
    Position cell = kMonsterStart;
    Direction direction = kLeft;
    Position previous{};  // where it stood before its last step
};

extern MonsterState Monster;

// The start state of every turn: on (56, 12), moving left.
void reset_monster();

// Draws the ☺ on the monster's cell.
void draw_monster();

// Moves the monster one cell, after the snake's step of the same tick. True
// when it ran into the snake and the turn has ended.
bool monster_step();

}  // namespace zwerpel
