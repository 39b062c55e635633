// Game ticks per second under the headless platform: the virtual clock makes
// every pause free, so this is the cost of the game logic and the screen
// model alone, on one core, with nothing written anywhere.
#include <benchmark/benchmark.h>

#include "console/screen.hpp"
#include "console/timing.hpp"
#include "game/monster.hpp"
#include "game/playfield.hpp"
#include "game/snake.hpp"
#include "game/turns.hpp"
#include "platform/headless/headless.hpp"

namespace {

using namespace zwerpel;

// A game as play_game sets it up, without the final high-score flow.
void start_game() {
    headless::reset();
    init_screen();
    randomize(1234.5);
    PlayerScores = {};
    draw_game_screen();
    Turn = 1;
    build_board();
    start_turn();
}

// After a turn has ended: the next turn, on a fresh board after a cleared
// one. The headless speaker keeps every tone, so a long run starts over
// before that record grows large.
void next_turn() {
    if (headless::tones().size() > 200'000) {
        start_game();
        return;
    }
    if (DotsLeft <= 0) build_board();
    start_turn();
}

// Ticks of the game; a turn that ends is followed at once by the next one
// (a fresh board after a cleared one), so the turn starts are in the figure
// too, spread over the ticks. No keys are pressed, so the snake follows the
// slants each board got.
void BM_GameTicks(benchmark::State& state) {
    start_game();
    std::int64_t turns = 0;
    for (auto _ : state) {
        if (game_tick()) {
            ++turns;
            next_turn();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["turns"] = static_cast<double>(turns);
}
BENCHMARK(BM_GameTicks)->MinTime(2.0);

// The same ticks with a row key pressed before every tick: the key loop
// flips a row and redraws its deflectors each time.
void BM_GameTicksWithKeys(benchmark::State& state) {
    start_game();
    int key = 0;
    for (auto _ : state) {
        headless::type(std::string(1, "1234567890-"[key]));
        key = (key + 1) % 11;
        if (game_tick()) next_turn();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GameTicksWithKeys)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
