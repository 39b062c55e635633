/*
 * Records a game by standing between the console and the platform in use: keys and seeds are noted
 * as they pass through, and the other calls are handed on unchanged. Starting puts the wrapping
 * table and the timer tap in place; stopping takes the demo out and restores both. With the game
 * tap set, each game's begin and end drive this, and the demo is kept for last_game_file. The
 * recording in progress is one shared object, so only one can run at a time.
 */
#include "demo/recorder.hpp"

#include "console/platform.hpp"
#include "console/timing.hpp"
#include "demo/looks.hpp"
#include "game/turns.hpp"
#include "program/state.hpp"

namespace zwerpel::demo {

namespace {

struct Recorder {
    // Null when nothing is being recorded; recording() and give_back() go by this.
    const platform::Platform* inner = nullptr;
    platform::Platform table{};
    Looks looks;
    Demo demo;
};

Recorder Active;
std::optional<Demo> LastGame;

std::int64_t ticks_now() { return tick_at(Active.inner->now_ns()); }

bool open_display() { return Active.inner->open_display(); }
void close_display() { Active.inner->close_display(); }
void present(const ScreenModel& screen) { Active.inner->present(screen); }

bool poll_key(KeyString& key) {
    Active.looks.poll();
    const bool got = Active.inner->poll_key(key);
    Active.looks.polled(got);
    // The tick is stored relative to the start: a key taken at tick 1042 of a game begun at 1000
    // is stored as 42.
    if (got)
        Active.demo.keys.push_back(
            DemoKey{Active.looks.look(), Active.looks.after_wait(), ticks_now() - Active.demo.start_tick, key});
    return got;
}

void wait_for_input() {
    Active.looks.wait();
    Active.inner->wait_for_input();
}

std::int64_t now_ns() { return Active.inner->now_ns(); }
void sleep_until(std::int64_t deadline_ns) { Active.inner->sleep_until(deadline_ns); }
void play_tone(const Tone& tone) { Active.inner->play_tone(tone); }
void exit_program(int status) { Active.inner->exit_program(status); }
bool take_close() { return Active.inner->take_close(); }

std::int64_t note_seed(std::int64_t tick) {
    Active.demo.seeds.push_back(tick);
    return tick;
}

void give_back() {
    if (Active.inner == nullptr) return;
    platform::use(*Active.inner);
    tap_timer(nullptr);
    Active = Recorder{};
}

void game_begins() { start_recording(); }

void game_ends(TurnEnd end) {
    // A recording dropped during the game leaves the previous LastGame in place.
    if (!recording()) return;
    LastGame = stop_recording(end == TurnEnd::GameOver ? DemoEnd::GameOver : DemoEnd::BrokenOff, PlayerScores[1]);
}

const ResetHook RecorderReset([] {
    Active = Recorder{};
    LastGame.reset();
});

}  // namespace

void start_recording() {
    // Ends a recording still running; otherwise the wrapper would take itself as inner and its
    // calls would forward to themselves.
    give_back();
    Active.inner = &platform::current();
    Active.table = platform::Platform{Active.inner->name, open_display, close_display, present, poll_key,
                                      wait_for_input, now_ns, sleep_until, play_tone, exit_program,
                                      Active.inner->take_close != nullptr ? take_close : nullptr};
    Active.demo = Demo{};
    // Needs inner set already, as ticks_now() reads the clock through it.
    Active.demo.start_tick = ticks_now();
    platform::use(Active.table);
    tap_timer(note_seed);
}

bool recording() { return Active.inner != nullptr; }

Demo stop_recording(DemoEnd end, std::int32_t score) {
    Demo demo = std::move(Active.demo);
    demo.end_tick = recording() ? ticks_now() - demo.start_tick : 0;
    demo.end = end;
    demo.score = score;
    give_back();
    return demo;
}

void drop_recording() { give_back(); }

}  // namespace zwerpel::demo

namespace zwerpel::demo {

void record_every_game() { tap_game(GameTap{game_begins, game_ends}); }

const std::optional<Demo>& last_game() { return LastGame; }

void forget_last_game() { LastGame.reset(); }

std::vector<std::uint8_t> last_game_file(const std::string& name) {
    // No kept game gives an empty vector; the name goes into a copy, so LastGame stays unnamed.
    if (!LastGame) return {};
    Demo demo = *LastGame;
    demo.name = name;
    return write_demo(demo);
}

}  // namespace zwerpel::demo
