// Game ticks per second under the headless platform: the virtual clock makes
// every pause free, so this is the cost of the game logic and the screen
// model alone, on one core, with nothing written anywhere.
//
// The games are the program's own play_game, watched through its observer:
// one benchmark iteration per tick, so turn starts, bonuses and the end of a
// game are in the figure too, spread over the ticks.
#include <benchmark/benchmark.h>

#include <string>

#include "console/screen.hpp"
#include "console/timing.hpp"
#include "game/turns.hpp"
#include "platform/headless/headless.hpp"

namespace {

using namespace zwerpel;

// Thrown from the observer when the benchmark has run enough ticks.
struct EnoughTicks {};

// Whole games, one after another, until the benchmark stops them. With
// `keys`, a row key is pressed before every tick, so the key loop flips a row
// and redraws its deflectors each time; without, the snake follows the slants
// each board got. Each game starts on a fresh virtual machine, so the
// headless speaker's record of tones never grows large.
void run_games(benchmark::State& state, bool keys) {
    std::int64_t turns = 0;
    int key = 0;
    for (double seed = 1234.5;; seed += 1) {
        headless::reset();
        init_screen();
        randomize(seed);
        observe_game([&](GameMoment moment, TurnEnd next) {
            if (moment == GameMoment::TickDue) {
                if (!state.KeepRunning()) throw EnoughTicks{};
                if (keys) {
                    headless::type(std::string(1, "1234567890-"[key]));
                    key = (key + 1) % 11;
                }
            } else if (moment == GameMoment::TurnEnded) {
                ++turns;
                // "Druk op een toets" waits for a key after its pauses.
                if (next == TurnEnd::GameOver) headless::press(" ", headless::now() + 10'000'000'000);
            }
        });
        try {
            play_game();
        } catch (const EnoughTicks&) {
            break;
        }
    }
    observe_game(nullptr);
    state.SetItemsProcessed(state.iterations());
    state.counters["turns"] = static_cast<double>(turns);
}

void BM_GameTicks(benchmark::State& state) { run_games(state, false); }
BENCHMARK(BM_GameTicks)->MinTime(2.0);

void BM_GameTicksWithKeys(benchmark::State& state) { run_games(state, true); }
BENCHMARK(BM_GameTicksWithKeys)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
