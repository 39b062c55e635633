// Demos flat out: a whole five-turn game recorded in a terminal
// (drive/terminal_game.zdm) replayed by the player with nothing shown,
// as --timedemo does; and a game played live on the headless clock with the
// recorder on, against its own demo replayed: the same ticks, live and
// replayed. One iteration is one whole game; the figures are per tick.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "console/screen.hpp"
#include "console/timing.hpp"
#include "demo/demo_file.hpp"
#include "demo/player.hpp"
#include "demo/recorder.hpp"
#include "game/turns.hpp"
#include "platform/headless/headless.hpp"
#include "program/state.hpp"

namespace {

using namespace zwerpel;

std::vector<std::uint8_t> demo_bytes() {
    std::ifstream file(ZWERPEL_DEMO_FILE, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

demo::Demo the_demo() {
    std::string why;
    const auto demo = demo::read_demo(demo_bytes(), why);
    if (!demo) throw std::runtime_error(why);
    return *demo;
}

// A whole game played live on the headless clock with the recorder on: a
// row key every nine ticks (the clock seeds each board, so the game is the
// same every time); returns its demo.
demo::Demo play_live(std::int64_t& ticks) {
    constexpr std::int64_t kStart = 400'000;
    headless::reset(tick_start_ns(kStart));
    init_screen();
    for (int i = 0; i < 4000; ++i)
        headless::press(std::string(1, "1234567890-"[i % 11]), tick_start_ns(kStart + 9 * i));
    demo::start_recording();
    const TurnEnd end = play_game();
    ticks = tick_at(headless::now()) - kStart;
    return demo::stop_recording(end == TurnEnd::GameOver ? demo::DemoEnd::GameOver : demo::DemoEnd::BrokenOff,
                                PlayerScores[1]);
}

std::int64_t replay_flat(const demo::Demo& demo, benchmark::State& state, std::uint64_t& frames) {
    demo::ReplayOptions flat;
    flat.paced = flat.shown = flat.controls = flat.sounded = flat.hold_at_end = false;
    headless::reset(tick_start_ns(demo.start_tick));
    const demo::ReplayResult result = demo::replay(demo, flat);
    if (result.end != demo::ReplayResult::End::Finished) state.SkipWithError(result.why.c_str());
    frames += result.frames;
    return result.ticks;
}

// The game recorded in a terminal, flat out, as --timedemo replays it.
void BM_TimedemoTerminalGame(benchmark::State& state) {
    const demo::Demo demo = the_demo();
    std::int64_t ticks = 0;
    std::uint64_t frames = 0;
    for (auto _ : state) ticks += replay_flat(demo, state, frames);
    state.SetItemsProcessed(ticks);
    state.counters["ticks_per_game"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
    state.counters["frames_per_game"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["demo_bytes"] = static_cast<double>(demo_bytes().size());
}
BENCHMARK(BM_TimedemoTerminalGame)->MinTime(2.0);

// The live game below, replayed from its demo: the same ticks.
void BM_TimedemoLiveGame(benchmark::State& state) {
    std::int64_t live_ticks = 0;
    const demo::Demo demo = play_live(live_ticks);
    std::int64_t ticks = 0;
    std::uint64_t frames = 0;
    for (auto _ : state) ticks += replay_flat(demo, state, frames);
    if (ticks / std::max<std::int64_t>(1, state.iterations()) != live_ticks) state.SkipWithError("not the live game's ticks");
    state.SetItemsProcessed(ticks);
    state.counters["ticks_per_game"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
    state.counters["demo_bytes"] = static_cast<double>(demo::write_demo(demo).size());
}
BENCHMARK(BM_TimedemoLiveGame)->MinTime(2.0);

void BM_LiveGame(benchmark::State& state) {
    std::int64_t ticks = 0;
    for (auto _ : state) {
        std::int64_t game = 0;
        benchmark::DoNotOptimize(play_live(game));
        ticks += game;
    }
    state.SetItemsProcessed(ticks);
    state.counters["ticks_per_game"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LiveGame)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
