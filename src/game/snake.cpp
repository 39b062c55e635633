#include "game/snake.hpp"

#include <cstdlib>

#include "console/timing.hpp"
#include "game/monster.hpp"
#include "program/state.hpp"

namespace zwerpel {

SnakeState Snake;

namespace {

void draw_head() { draw_code_at(Snake.head, '@', kSnakeColor); }

bool exists(Position cell) { return cell.row > 0 && cell.column > 0; }

}  // namespace

void reset_snake() { Snake = SnakeState{}; }

namespace {
const ResetHook SnakeReset(reset_snake);
}  // namespace

void snake_start() {
    draw_head();
    std::int16_t& value = field_at(Snake.head);
    if (value == kDot) {
        --DotsLeft;
        ++PlayerScores[1];
    }
    value = kEmpty;
}

bool snake_step() {
    // The tail leaves the snake: its cell loses its mark and shows the board
    // again, an eaten cell as a blank, a deflector with its present slant.
    const Position tail = Snake.body[4];
    if (exists(tail)) {
        std::int16_t& value = field_at(tail);
        value = static_cast<std::int16_t>(std::abs(value));
        draw_code_at(tail, value, kDeflectorColor);
    }
    for (int i = 4; i > 1; --i) Snake.body[i] = Snake.body[i - 1];
    Snake.body[1] = Snake.head;
    Snake.head = Snake.head + Snake.direction;

    std::int16_t& value = field_at(Snake.head);
    draw_head();
    // Meeting the monster on a deflector is no contact: the head bounces.
    if (Snake.head == Monster.cell && !is_deflector(value)) {
        lose_turn();
        return true;
    }

    if (value == kDot) {
        value = kEmpty;
        --DotsLeft;
        ++PlayerScores[1];
        show_status_value(kDotsColumn, DotsLeft);
        show_status_value(kScoreColumn, PlayerScores[1]);
        // The board is cleared; the monster does not get its step.
        if (DotsLeft <= 0) return true;
    } else if (is_deflector(value)) {
        sound(200, 0.2);
        Snake.direction = deflect(Snake.direction, value);
        // The mark keeps the monster off and keeps the deflector from being
        // drawn over the "@" while the snake lies on it.
        value = static_cast<std::int16_t>(-value);
    }
    return false;
}

bool game_tick() {
    if (snake_step()) return true;
    if (monster_step()) return true;
    delay(0.1);
    handle_keys();
    return is_escape(LastKey);
}

void lose_turn() {
    for (const int frequency : {500, 400, 300, 200, 100}) sound(frequency, 5);
    delay(3);
}

}  // namespace zwerpel
