#include "game/monster.hpp"

#include "game/snake.hpp"
#include "program/state.hpp"

namespace zwerpel {

MonsterState Monster;

namespace {

bool is_snake_cell(Position cell) {
    if (cell == Snake.head) return true;
    for (int i = 1; i <= 4; ++i)
        if (cell == Snake.body[i]) return true;
    return false;
}

// Shows the cell the monster has just left as the board has it. A marked cell
// is one the snake's head took while the monster stood there: its "@" stays.
void redraw_previous_cell() {
    const std::int16_t value = field_at(Monster.previous);
    if (value < 0) return;
    draw_code_at(Monster.previous, value, is_deflector(value) ? kDeflectorColor : kDotColor);
}

}  // namespace

void reset_monster() { Monster = MonsterState{}; }

namespace {
const ResetHook MonsterReset(reset_monster);
}  // namespace

void draw_monster() { draw_code_at(Monster.cell, kMonsterCode, kMonsterColor); }

bool monster_step() {
    Monster.previous = Monster.cell;
    Monster.cell = Monster.cell + Monster.direction;
    const std::int16_t value = field_at(Monster.cell);

    // A deflector under the snake bars the way: the monster waits where it
    // was and tries the same step next tick.
    if (value < 0) {
        Monster.cell = Monster.cell - Monster.direction;
        return false;
    }
    if (is_snake_cell(Monster.cell)) {
        redraw_previous_cell();
        draw_monster();
        lose_turn();
        return true;
    }
    redraw_previous_cell();
    draw_monster();
    if (is_deflector(value)) Monster.direction = deflect(Monster.direction, value);
    return false;
}

}  // namespace zwerpel
